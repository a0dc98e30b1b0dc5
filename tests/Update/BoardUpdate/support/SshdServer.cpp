#include "SshdServer.h"

#include "TestFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

extern char **environ;

#ifndef BOARD_EMULATOR_PATH
#error "BOARD_EMULATOR_PATH must name the board emulator program"
#endif
#ifndef OPENSSH_SERVER_ROOT
#error "OPENSSH_SERVER_ROOT must name the folder scripts/unpack-test-peers.sh unpacks openssh-server into"
#endif

namespace fs = std::filesystem;

namespace boardemu {

namespace {

// Debian's openssh-server unpacked by scripts/unpack-test-peers.sh, never installed: an
// installed one starts an SSH service for the machine's accounts.
const std::string kSshd = OPENSSH_SERVER_ROOT "/usr/sbin/sshd";
const std::string kModuli = OPENSSH_SERVER_ROOT "/etc/ssh/moduli";

int freeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sin;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&sin), &len) == 0)
        port = ntohs(sin.sin_port);
    ::close(s);
    return port;
}

bool accepting(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(uint16_t(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0;
    ::close(s);
    return ok;
}

// Set once a round trip was too slow: the later cases of the suite fail at once with it.
std::string g_tooSlow;

} // namespace

SshdServer::SshdServer(const std::string &folder) : m_folder(folder)
{
    const passwd *pw = ::getpwuid(::geteuid());
    m_user = pw ? pw->pw_name : "root";
    fs::create_directories(boardRoot());
}

SshdServer::~SshdServer() { stop(); }

std::string SshdServer::unavailableReason()
{
    if (::access(kSshd.c_str(), X_OK) != 0)
        return "OpenSSH's server is not unpacked in " OPENSSH_SERVER_ROOT " (scripts/unpack-test-peers.sh)";
    return std::string();
}

bool SshdServer::makeKeys(bool hostOnly)
{
    std::error_code ec;
    fs::remove(m_folder + "/host_key", ec);
    fs::remove(m_folder + "/host_key.pub", ec);
    if (runCommand({"/usr/bin/ssh-keygen", "-q", "-t", "ecdsa", "-N", "", "-f", m_folder + "/host_key"}) != 0)
        return false;
    if (hostOnly)
        return true;
    for (const std::string &key : {privateKey(), strangerKey()})
        if (runCommand({"/usr/bin/ssh-keygen", "-q", "-t", "ecdsa", "-m", "PEM", "-N", "", "-f", key}) != 0)
            return false;
    fs::copy_file(publicKey(), m_folder + "/authorized_keys", fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool SshdServer::writeConfig()
{
    writeText(m_folder + "/sshd_config",
              "Port " + std::to_string(m_port) + "\n"
              "ListenAddress 127.0.0.1\n"
              "HostKey " + m_folder + "/host_key\n"
              "PidFile " + m_folder + "/sshd.pid\n"
              "AuthorizedKeysFile " + m_folder + "/authorized_keys\n"
              "UsePAM no\n"
              "StrictModes no\n"
              "PermitRootLogin yes\n"
              "PasswordAuthentication yes\n"
              "KbdInteractiveAuthentication no\n"
              "PubkeyAuthentication yes\n"
              "MaxStartups 50\n"
              "LogLevel ERROR\n"
              "ModuliFile " + kModuli + "\n"
              // sshd runs the forced command through the user's shell; with this level
              // Debian's bash leaves out the user's ~/.bashrc, which is the tester's, not
              // the board's.
              "SetEnv SHLVL=1\n"
              "ForceCommand " BOARD_EMULATOR_PATH " --root " + boardRoot() + " --record " + recordFile() + "\n");
    return true;
}

bool SshdServer::start()
{
    if (!g_tooSlow.empty()) {
        m_tooSlow = true;
        m_reason = g_tooSlow;
        return false;
    }
    if (m_port == 0) {
        if (!makeKeys(false)) {
            m_reason = "ssh-keygen failed";
            return false;
        }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_port == 0 || attempt > 0)
            m_port = freeLoopbackPort();
        writeConfig();
        const std::string config = m_folder + "/sshd_config";
        std::vector<std::string> args;
        // As root sshd insists on its privilege-separation folder under /run and account
        // "sshd", which only the installed package makes: when either is missing the server
        // gets them in a mount namespace that only it sees (a private, in-memory /run; the
        // system's account list with that account added, mapped to nobody's ids).
        const bool account = ::getpwnam("sshd") != nullptr;
        if (::geteuid() == 0 && (!fs::exists("/run/sshd") || !account)) {
            std::string accounts;
            if (!account) {
                accounts = m_folder + "/passwd";
                writeText(accounts, readText("/etc/passwd") + "sshd:x:65534:65534::/run/sshd:/usr/sbin/nologin\n");
            }
            args = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                    "mount -t tmpfs -o mode=755 tmpfs /run && mkdir -m 755 /run/sshd"
                    " && { [ -z \"$2\" ] || mount --bind \"$2\" /etc/passwd; } && exec \"$0\" -D -e -f \"$1\"",
                    kSshd, config, accounts};
        } else {
            args = {kSshd, "-D", "-e", "-f", config};
        }
        // The server ends with this test program, however it ends (a crash included), instead
        // of living on and keeping CTest waiting for its output to close.
        if (fs::exists("/usr/bin/setpriv"))
            args.insert(args.begin(), {"/usr/bin/setpriv", "--pdeathsig", "TERM", "--"});
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string log = m_folder + "/sshd.log";
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&m_pid, argv[0], &fa, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) {
            m_pid = -1;
            m_reason = "cannot start sshd";
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            if (accepting(m_port))
                return m_pid > 0 && (m_probed || roundTripInTime());
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop();
    }
    m_reason = "sshd did not start: " + readText(m_folder + "/sshd.log");
    return false;
}

void SshdServer::stop()
{
    if (m_pid <= 0)
        return;
    // The server and its per-connection children share the group we gave them.
    ::kill(-m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(-m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

// One command through the server, as the cases run theirs.  Each case makes dozens of such
// round trips within limits of seconds: a slow one fails the suite here, at once, with its
// cause, instead of every case running into its limits.
bool SshdServer::roundTripInTime()
{
    constexpr int kLimitSeconds = 5;
    constexpr int kGiveUpSeconds = 30;
    const auto started = std::chrono::steady_clock::now();
    std::string out;
    const int rc = runCommand({"/usr/bin/timeout", std::to_string(kGiveUpSeconds), "/usr/bin/ssh", "-p",
                               std::to_string(m_port), "-i", privateKey(), "-o", "BatchMode=yes", "-o",
                               "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                               m_user + "@127.0.0.1", "echo round-trip"},
                              &out);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The probe is not one of the cases' commands.
    std::error_code ec;
    fs::remove(recordFile(), ec);
    m_probed = true;
    if (rc == 0 && out.find("round-trip") != std::string::npos && took <= kLimitSeconds)
        return true;
    const passwd *pw = ::getpwnam(m_user.c_str());
    const std::string shell = pw && pw->pw_shell ? pw->pw_shell : "the login shell";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", took);
    m_tooSlow = true;
    g_tooSlow = m_reason = std::string(rc == 0 ? "one SSH round trip to the test server took " : "one SSH round trip to the test server failed after ")
               + seconds + " s (limit " + std::to_string(kLimitSeconds) + " s; exit " + std::to_string(rc)
               + "). sshd runs every command through " + shell + " of user " + m_user
               + ": a slow shell start-up file (~/.bashrc, ~/.profile, /etc/profile) is the usual cause. Output: " + out;
    stop();
    return false;
}

bool SshdServer::restartWithNewHostKey()
{
    stop();
    return makeKeys(true) && start();
}

} // namespace boardemu
