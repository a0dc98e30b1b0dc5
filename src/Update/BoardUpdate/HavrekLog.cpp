/*
 * Holds one log sink for the whole process under a plain mutex; a sink that logs text itself would
 * deadlock.
 */
#include "HavrekLog.h"

#include <mutex>

namespace havrek {
namespace {
std::mutex g_sinkLock;
LogSink g_sink;
} // namespace

void setLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> guard(g_sinkLock);
    g_sink = std::move(sink);
}

void logText(const std::string &text)
{
    std::lock_guard<std::mutex> guard(g_sinkLock);
    if (g_sink)
        g_sink(text);
}

} // namespace havrek
