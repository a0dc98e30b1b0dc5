/*
 * Gives the plug-ins their call log, integer settings, pacing and file check. The environment is
 * read again on each call, so nothing is cached.
 */
#include "BoardTools/PluginAbi.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace boardtools {

void record(const std::string &line)
{
    static std::mutex lock;
    const char *file = std::getenv("BOARDTOOLS_RECORD");
    if (!file || !*file)
        return;
    std::lock_guard<std::mutex> guard(lock);
    std::ofstream out(file, std::ios::app);
    out << line << "\n";
}

int envInt(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    // Base 0 takes decimal, 0x and octal forms, so "010" gives 8; text that is no number gives 0,
    // not the fallback.
    return v && *v ? int(std::strtol(v, nullptr, 0)) : fallback;
}

void stepPause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(envInt("BOARDTOOLS_STEP_MS", 20)));
}

bool fileExists(const std::string &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace boardtools
