#pragma once

// Loggers and log level of the start-up.

// Creates the default, network and operation loggers; false when a creation throws (the
// reason goes to Qt's debug output, as no logger exists yet).
bool initLog();

// Applies one level to the default logger and to sinks 0 and 1; a level outside 0..6 gives
// info.
void setLogLevel(int level);

class InitLog
{
public:
    // Reads the pendant version ("./TeachPadVersion.ini") and the log level
    // ("./config/LogLevel.json", written when missing) and applies the level. Never throws.
    static void initLogLevel();
};
