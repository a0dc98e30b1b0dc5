#pragma once

// A sink that keeps what every logger writes, for tests.

#include <TarvixLog/TarvixLogGlobal.h>

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TarvixLog {

class TARVIXLOG_EXPORT CaptureSink : public spdlog::sinks::base_sink<std::mutex>,
                                     public std::enable_shared_from_this<CaptureSink>
{
public:
    struct Entry {
        std::string logger;
        spdlog::level::level_enum level;
        std::string text;
    };

    // Attaches a new capture sink to every logger, present and future.
    static std::shared_ptr<CaptureSink> attach();
    // Detaches it again; it keeps what it holds.
    void detach();

    std::vector<Entry> entries() const;
    // Entries of one logger ("default", "network", "operation").
    std::vector<Entry> entries(const std::string &loggerName) const;
    bool contains(const std::string &loggerName, spdlog::level::level_enum level,
                  const std::string &text) const;
    void clear();

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override {}

private:
    mutable std::mutex m_entriesMutex;
    std::vector<Entry> m_entries;
};

} // namespace TarvixLog
