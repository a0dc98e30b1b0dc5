#pragma once

#include <functional>

namespace Pendara {

// Starting a new copy of the program (after a change of language) goes through this seam, so
// that a test can put a recorder in place of a real second process.
using RestartProgramFunction = std::function<bool()>;

// Starts a detached copy of the running program with its arguments; true when it started.
bool restartProgram();

// Replaces what restartProgram() does; an empty function restores the real restart.
void setRestartProgramFunction(RestartProgramFunction function);

} // namespace Pendara
