/*
 * Starts an external program straight from an argument list and polls it to its end or a deadline,
 * and works out two names: the running executable's folder and the shared-object name for a
 * Windows library.
 */
#include "ToolRunner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

extern char **environ;

namespace havrek {

int runTool(const std::string &program, const std::vector<std::string> &args, int timeoutSeconds)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        // Tested only after a poll that found the tool still running, so even a timeout of 0 gives
        // it one look. The waitpid after SIGKILL collects the child so that no zombie stays.
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string programFolder()
{
    char buf[PATH_MAX];
    // readlink writes no NUL, so the path is cut by the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, std::size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::string vendorLibraryFile(const std::string &dllName)
{
    std::string stem = dllName;
    const auto dot = stem.rfind('.');
    if (dot != std::string::npos)
        stem.erase(dot);
    return "lib" + stem + ".so";
}

} // namespace havrek
