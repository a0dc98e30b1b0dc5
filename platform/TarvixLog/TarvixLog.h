#pragma once

// Loggers handed out by log type.  Every logger writes to a rotating file in a folder of its
// own below the log folder ("./log/" unless changed), and to the two shared sinks.

#include <TarvixLog/TarvixLogGlobal.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <memory>
#include <string>

namespace TarvixLog {

enum LogType : int {
    LOG_DEFAULT = 0,
    LOG_NETWORK = 1,
    LOG_OPERATION = 2,
};

enum SinkType : int {
    SINK_DEFAULT_FILE = 0,  // the default logger's rotating file
    SINK_CONSOLE = 1,       // standard error
};

// Create the logger of one type (again after shutdownLog()).  Throws spdlog::spdlog_ex when
// its folder or file cannot be made.
TARVIXLOG_EXPORT std::shared_ptr<spdlog::logger> createDefaultLogger();
TARVIXLOG_EXPORT std::shared_ptr<spdlog::logger> createNetworkLogger();
TARVIXLOG_EXPORT std::shared_ptr<spdlog::logger> createOperationLogger();

// Thread-safe.  Null for a type not created, for an unknown type and for every type after
// shutdownLog().
TARVIXLOG_EXPORT std::shared_ptr<spdlog::logger> logger(int type);

// Null until a logger has been created.
TARVIXLOG_EXPORT std::shared_ptr<spdlog::sinks::sink> getSink(int type);

// Folder of a logger's files, ending in "/"; empty for an unknown type.  The folder holds
// nothing but that logger's files.
TARVIXLOG_EXPORT std::string getLoggerPath(int type);

// Whether log lines are also echoed to the message bar.
TARVIXLOG_EXPORT bool isPrintLog();
TARVIXLOG_EXPORT void printInfoToLog(const std::string &line);

// Flushes and closes every logger.  Afterwards logger() gives null, and a logger that some
// thread still holds drops what it is given.
TARVIXLOG_EXPORT void shutdownLog();

} // namespace TarvixLog
