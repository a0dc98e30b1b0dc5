/*
 * Decides once, in the constructor, whether a version text denotes a debug build. The process-wide
 * override is read first and the text is searched only when none is set, so a later change of the
 * override leaves existing objects as they are.
 */
#include <TarvixLog/VyxVersion.h>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace TarvixLog {

namespace {
// -1 follow the rule, 0 never debug, 1 always debug.
std::atomic<int> g_debugOverride{-1};
}

VyxVersion::VyxVersion(const std::string &text)
    : m_text(text)
{
    const int forced = g_debugOverride.load();
    if (forced >= 0) {
        isDebugVersion = forced == 1;
        return;
    }
    std::string lower = text;
    // tolower() is undefined for negative values, hence the unsigned char. "2.1-Debug" becomes
    // "2.1-debug" and matches.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    isDebugVersion = lower.find("debug") != std::string::npos;
}

VyxVersion::~VyxVersion() = default;

void VyxVersion::setDebugOverride(std::optional<bool> debug)
{
    // An override of false is stored as 0, which still counts as forced; only -1 brings back the
    // search.
    g_debugOverride.store(debug ? int(*debug) : -1);
}

} // namespace TarvixLog
