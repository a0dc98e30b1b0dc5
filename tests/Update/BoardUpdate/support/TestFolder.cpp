/*
 * Gives a test its own working folder and the helpers to fill it, read it and run programs. The
 * constructor switches the whole process into the new folder and the destructor switches back, so
 * nested objects have to end in reverse order. runCommand() blocks until the program has closed
 * its output and ended.
 */
#include "TestFolder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace fs = std::filesystem;

namespace boardemu {

TestFolder::TestFolder()
{
    const char *sandbox = std::getenv("PENDARA_SANDBOX");
    const fs::path base = sandbox && *sandbox ? fs::path(sandbox) : fs::temp_directory_path();
    fs::create_directories(base);
    // mkdtemp() replaces the six X in place, so the string then holds the real path.
    std::string pattern = (base / "havrekXXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a test folder below " + base.string());
    m_path = pattern;
    char cwd[PATH_MAX];
    m_previous = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    fs::current_path(m_path);
}

TestFolder::~TestFolder()
{
    std::error_code ec;
    // Leaves the folder before it is deleted. The error_code overloads keep file system errors
    // from throwing out of the destructor.
    fs::current_path(m_previous, ec);
    // Kept on request, to read the logs of a failed run.
    if (!std::getenv("HAVREK_KEEP_TEST_FOLDER"))
        fs::remove_all(m_path, ec);
}

void writeText(const std::string &path, const std::string &text)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int runCommand(const std::vector<std::string> &args, std::string *output)
{
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    // The read end belongs to the parent alone, which in turn closes its write end after the
    // spawn; otherwise read() would never see the end.
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    std::string collected;
    char buf[4096];
    ssize_t n;
    // Drained before waitpid(), since a child that fills the pipe would block and never exit.
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        collected.append(buf, std::size_t(n));
    ::close(pipefd[0]);
    if (output)
        *output = collected;
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace boardemu
