#pragma once
// The library's log: one line per call, going to the log file of the HavrekLib object that
// is alive (none: dropped).  Callers end their text with "\n".

#include <functional>
#include <sstream>
#include <string>

namespace havrek {

using LogSink = std::function<void(const std::string &)>;
void setLogSink(LogSink sink);
void logText(const std::string &text);

// Builds one entry from its pieces: logParts("ret=", r, "\n").
template <typename... Parts>
void logParts(const Parts &...parts)
{
    std::ostringstream s;
    (s << ... << parts);
    logText(s.str());
}

} // namespace havrek
