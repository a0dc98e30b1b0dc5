// Only for proving the symbol check: references system() and is never run.
#include <cstdlib>

int probeRunsAShell(const char* command)
{
    return std::system(command);
}
