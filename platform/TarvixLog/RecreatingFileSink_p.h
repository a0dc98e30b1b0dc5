#pragma once

// A rotating log file that is made again when someone deletes it, or its folder, while the
// program runs (the operation log is cleared by deleting its folder); without this, every
// later line would go to the deleted file and be lost.

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <memory>
#include <mutex>
#include <string>

namespace TarvixLog {
namespace detail {

class RecreatingFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    RecreatingFileSink(std::string folder, std::string fileName, std::size_t maxSize,
                       std::size_t maxFiles);

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override;
    void set_pattern_(const std::string &pattern) override;
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    void open();

    const std::string m_folder;
    const std::string m_path;
    const std::size_t m_maxSize;
    const std::size_t m_maxFiles;
    std::string m_pattern;
    std::unique_ptr<spdlog::sinks::rotating_file_sink_st> m_file;
};

} // namespace detail
} // namespace TarvixLog
