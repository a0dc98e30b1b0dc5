#pragma once
// Starting a vendor tool without a shell, and loading vendor libraries.

#include <string>
#include <vector>

namespace havrek {

// Runs program with args (each one argument, no shell) and waits at most timeoutSeconds.
// The tool's exit status, or -1 when it cannot be started, ended by a signal or ran out of
// time (then it is stopped).
int runTool(const std::string &program, const std::vector<std::string> &args, int timeoutSeconds);

// Folder of the running program, ending with "/".
std::string programFolder();

// The file a vendor's Windows library name stands for here: "RKUpgrade.dll" -> "libRKUpgrade.so".
std::string vendorLibraryFile(const std::string &dllName);

} // namespace havrek
