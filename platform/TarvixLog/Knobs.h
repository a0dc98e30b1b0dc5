#pragma once

// Settings of the logging library that the real library takes from its own configuration;
// tests and the simulated pendant set them here.

#include <TarvixLog/TarvixLogGlobal.h>

#include <string>

namespace TarvixLog {
namespace knobs {

// Folder below which each logger gets its own folder; "./log/" by default.  Applies to
// loggers created afterwards.
TARVIXLOG_EXPORT void setLogFolder(const std::string &folder);
TARVIXLOG_EXPORT std::string logFolder();

// Echo of log lines to the message bar (isPrintLog()); off by default.
TARVIXLOG_EXPORT void setPrintLog(bool on);

// Makes the next creation of a logger of that type throw.
enum class CreateFailure { None, SpdlogException, StdException };
TARVIXLOG_EXPORT void setCreateFailure(int logType, CreateFailure failure);

// Registers every type the library's signals carry, including those that the system itself
// is expected to register ("std::string", "InfoType", "TipType"), for tests of single
// objects that run without the system's proxies.
TARVIXLOG_EXPORT void registerAllMetaTypes();

} // namespace knobs
} // namespace TarvixLog
