#pragma once

#include <QString>

namespace Pendara {

constexpr int kDefaultLogLevel = 2; // info

// Reads the log level from the JSON file at `path` ({"logLevel": n}). A missing file gives the
// default and is created with it (atomically; a missing folder or a full disk leaves it
// unwritten); a file that does not parse gives the default and is rewritten with it; a file
// that cannot be read (or is no regular file, or is far too long) or holds JSON other than an
// object gives the default and is left alone; a missing or non-numeric member gives 0
// (trace); a number that is no whole number in int range gives the default.
int loadLogLevelFile(const QString& path);

// The level actually applied: spdlog's 0..6, anything else the default.
constexpr int effectiveLogLevel(int level)
{
    return level >= 0 && level <= 6 ? level : kDefaultLogLevel;
}

} // namespace Pendara
