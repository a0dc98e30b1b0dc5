/*
 * Records log messages in memory so they can be queried by logger, level and text. attach() hooks
 * a new sink into the shared tap, sink_it_ appends each message it receives, and the queries read
 * the same vector until clear() empties it.
 */
#include <TarvixLog/CaptureSink.h>

#include "Loggers_p.h"

#include <algorithm>

namespace TarvixLog {

std::shared_ptr<CaptureSink> CaptureSink::attach()
{
    auto sink = std::make_shared<CaptureSink>();
    sink->set_level(spdlog::level::trace);
    detail::tapSink()->add_sink(sink);
    return sink;
}

void CaptureSink::detach()
{
    // shared_from_this() needs a shared_ptr owner, which attach() provides; a sink on the stack
    // could not detach this way.
    detail::tapSink()->remove_sink(shared_from_this());
}

std::vector<CaptureSink::Entry> CaptureSink::entries() const
{
    // The base_sink mutex covers logging but not these queries, hence a separate mutex for the
    // entries.
    std::lock_guard<std::mutex> lock(m_entriesMutex);
    return m_entries;
}

std::vector<CaptureSink::Entry> CaptureSink::entries(const std::string &loggerName) const
{
    std::vector<Entry> result;
    std::lock_guard<std::mutex> lock(m_entriesMutex);
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(result),
                 [&](const Entry &e) { return e.logger == loggerName; });
    return result;
}

bool CaptureSink::contains(const std::string &loggerName, spdlog::level::level_enum level,
                           const std::string &text) const
{
    std::lock_guard<std::mutex> lock(m_entriesMutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
        return e.logger == loggerName && e.level == level && e.text == text;
    });
}

void CaptureSink::clear()
{
    std::lock_guard<std::mutex> lock(m_entriesMutex);
    m_entries.clear();
}

void CaptureSink::sink_it_(const spdlog::details::log_msg &msg)
{
    // The message holds views that may end with the log call, so both texts are copied.
    Entry entry{std::string(msg.logger_name.data(), msg.logger_name.size()), msg.level,
                std::string(msg.payload.data(), msg.payload.size())};
    std::lock_guard<std::mutex> lock(m_entriesMutex);
    m_entries.push_back(std::move(entry));
}

} // namespace TarvixLog
