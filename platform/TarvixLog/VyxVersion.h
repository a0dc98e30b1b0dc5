#pragma once

// The pendant's version, as read from its version file ("***" when the file has none).

#include <TarvixLog/TarvixLogGlobal.h>

#include <optional>
#include <string>

namespace TarvixLog {

class TARVIXLOG_EXPORT VyxVersion
{
public:
    explicit VyxVersion(const std::string &text);
    ~VyxVersion();

    const std::string &text() const { return m_text; }

    // A debug build of the pendant software: the text contains "debug" in any letter case,
    // unless forced with setDebugOverride().
    bool isDebugVersion = false;

    // Forces isDebugVersion of versions constructed afterwards; nullopt restores the rule.
    static void setDebugOverride(std::optional<bool> debug);

private:
    std::string m_text;
};

} // namespace TarvixLog
