#pragma once
// Keeps this library's own writes and deletions inside the test sandbox.
//
// When the environment variable PENDARA_SANDBOX names a folder, every path this library
// would write, replace or delete must resolve (symbolic links followed) to a place inside
// that folder; anything else is refused and recorded.  Without the variable (on the pendant)
// every path is allowed.

#include <string>
#include <vector>

namespace TarvixUtil {
namespace sandbox {

// The sandbox folder, or "" when none is set.  Read on every call, so a test may set it late.
std::string root();

// True when no sandbox is set or `path` lies inside it (the root itself counts as inside).
// Relative paths are taken from the working folder.
bool allows(const std::string& path);

// Like allows(), but records a refusal for `operation` and reports it on standard error.
bool check(const char* operation, const std::string& path);

// Refusals recorded so far, as "operation: path", oldest first.
std::vector<std::string> refusals();
void clearRefusals();

} // namespace sandbox
} // namespace TarvixUtil
