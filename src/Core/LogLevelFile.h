#pragma once

#include <QString>

namespace Pendara {

constexpr int kDefaultLogLevel = 2; // info

// Reads the log level from the JSON file at `path` ({"logLevel": n}). A missing file gives the
// default and is created with it (atomically; a missing folder leaves it unwritten); a file
// that cannot be read or holds no JSON object gives the default and is left alone; a missing
// or non-numeric member gives 0 (trace).
int loadLogLevelFile(const QString& path);

// The level actually applied: spdlog's 0..6, anything else the default.
constexpr int effectiveLogLevel(int level)
{
    return level >= 0 && level <= 6 ? level : kDefaultLogLevel;
}

} // namespace Pendara
