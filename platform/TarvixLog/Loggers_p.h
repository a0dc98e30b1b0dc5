#pragma once

// Shared between the library's sources: the tap sink through which capture sinks see every
// logger, and the registration of the library's own meta-types.

#include <spdlog/sinks/dist_sink.h>

#include <memory>

namespace TarvixLog {
namespace detail {

std::shared_ptr<spdlog::sinks::dist_sink_mt> tapSink();
void registerLibraryMetaTypes();

} // namespace detail
} // namespace TarvixLog
