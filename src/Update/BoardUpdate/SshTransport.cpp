/*
 * Runs commands on a board and copies files to it over SSH, opening a fresh connection for each
 * operation. Both paths go through one routine that connects, shakes hands, checks the host key
 * and logs in, and a Session object releases whatever was opened on any exit. Commands use a
 * non-blocking session whose stages share one deadline, while uploads use a blocking session with
 * a limit per call. Upload results travel through process-wide words tagged with a request number,
 * so an older upload cannot report over a newer one. Error texts are also kept once for the
 * process.
 */
#include "SshTransport.h"

#include "HavrekLog.h"

#include <libssh2.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace havrek {

namespace {

// Size of one read of command output, and so the most that a caller's output buffer can receive.
constexpr std::size_t kChunk = 16384;
// Longest single wait on the socket. The loops then try libssh2 again and look at their deadline.
constexpr int kSocketWaitMs = 10000;

std::mutex g_errorLock;
// Shared by all sessions: with several running at once, it holds the text set last, whichever
// session that came from.
std::string g_lastError;

void setLastError(const std::string &text)
{
    std::lock_guard<std::mutex> guard(g_errorLock);
    g_lastError = text;
}

// libssh2 is initialised once for the process and never torn down while sessions may run.
bool ensureLibssh2()
{
    // A function-local static is initialised once even when several threads arrive together. A
    // failure is remembered too, so later calls fail without another attempt.
    static const int rc = libssh2_init(0);
    if (rc != 0)
        std::fprintf(stderr, "libssh2 initialization failed (%d)\n", rc);
    return rc == 0;
}

using Clock = std::chrono::steady_clock;

// Deadline of one session; an infinite one when no limit is given.
struct Deadline
{
    bool limited;
    Clock::time_point end;
    // A negative limit means no deadline, and 0 is a deadline that has already passed. The end
    // time uses the steady clock, so setting the system time does not move it.
    explicit Deadline(double seconds)
        : limited(seconds >= 0),
          end(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds > 0 ? seconds : 0)))
    {}
    bool passed() const { return limited && Clock::now() >= end; }
    // Time for one poll, between 0 and kSocketWaitMs: with 3.5 s left it is 3500, with 25 s left
    // it is 10000, and after the end it is 0. Never negative, because poll takes a negative
    // timeout as waiting forever.
    int waitMs() const
    {
        if (!limited)
            return kSocketWaitMs;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        return int(std::max<long long>(0, std::min<long long>(left, kSocketWaitMs)));
    }
};

// Waits for the socket in the directions libssh2 is blocked in.
void waitSocket(int sock, LIBSSH2_SESSION *session, const Deadline &deadline)
{
    pollfd p{};
    p.fd = sock;
    // The direction can differ from the call being made: a read may have to send first, for
    // example during a key exchange.
    const int dir = libssh2_session_block_directions(session);
    if (dir & LIBSSH2_SESSION_BLOCK_INBOUND)
        p.events |= POLLIN;
    if (dir & LIBSSH2_SESSION_BLOCK_OUTBOUND)
        p.events |= POLLOUT;
    // With no direction reported, input is awaited, so that arriving data still ends the poll
    // early.
    if (p.events == 0)
        p.events = POLLIN;
    ::poll(&p, 1, deadline.waitMs());
}

// Returns a connected socket owned by the caller, or -1 with nothing left open. The address must
// be numeric IPv4, as no name lookup is done.
int connectTo(const char *ip, int port, const Deadline &deadline)
{
    in_addr addr{};
    if (::inet_pton(AF_INET, ip, &addr) != 1) {
        std::fprintf(stderr, "failed to connect!\n");
        return -1;
    }
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        std::fprintf(stderr, "failed to create socket!\n");
        return -1;
    }
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    sin.sin_addr = addr;
    // Connect without blocking so that a silent address cannot outlast the time limit.
    const int flags = ::fcntl(sock, F_GETFL, 0);
    ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(sock, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
    // EINPROGRESS is the normal answer of a non-blocking connect; the outcome follows once the
    // socket becomes writable.
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{sock, POLLOUT, 0};
        // A limited session waits at most 10 s here even if its deadline is later, because waitMs
        // caps the value; an unlimited one waits 30 s. At least 1 ms is given so that a nearly
        // spent deadline still polls.
        const int timeout = deadline.limited ? std::max(1, deadline.waitMs()) : 30000;
        if (::poll(&p, 1, timeout) == 1) {
            // A refused connection wakes the poll as well, so SO_ERROR has to be read to tell
            // success from failure.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
        } else {
            rc = -1;
        }
    }
    ::fcntl(sock, F_SETFL, flags);
    if (rc != 0) {
        std::fprintf(stderr, "failed to connect!\n");
        ::close(sock);
        return -1;
    }
    return sock;
}

// The session and the known-hosts list number the key types differently, so the type is translated
// before it can go into the list's type mask.
int knownHostKeyBit(int hostKeyType)
{
    switch (hostKeyType) {
    case LIBSSH2_HOSTKEY_TYPE_RSA: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS: return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519: return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default: return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

// Known-hosts files name a host on port 22 by its address alone and on another port with brackets,
// so port 2222 gives "[address]:2222".
std::string hostEntryName(const char *ip, int port)
{
    return port == 22 ? std::string(ip) : "[" + std::string(ip) + "]:" + std::to_string(port);
}

// Only a matching or a newly recorded key lets the session go on.  The list is written back
// through a temporary file so that a failed write never damages it.
int checkHostKey(LIBSSH2_SESSION *session, const HavrekSshSettings &settings, const char *ip)
{
    std::size_t keyLen = 0;
    int keyType = 0;
    const char *key = libssh2_session_hostkey(session, &keyLen, &keyType);
    LIBSSH2_KNOWNHOSTS *hosts = libssh2_knownhost_init(session);
    if (!hosts)
        return kSshHostKeyUnavailable;
    // Frees the list on every return below, while the session it was created from still exists.
    std::unique_ptr<LIBSSH2_KNOWNHOSTS, void (*)(LIBSSH2_KNOWNHOSTS *)> guard(hosts, libssh2_knownhost_free);
    const std::string &file = settings.knownHostsFile;
    struct stat st{};
    // A file that does not exist yet means an empty list, so the first board can be recorded. One
    // that exists but cannot be read must stop the session, or a board with a recorded key would
    // be taken for new.
    if (::stat(file.c_str(), &st) == 0
        && libssh2_knownhost_readfile(hosts, file.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
        setLastError("known hosts file cannot be read: " + file);
        return kSshHostKeyUnavailable;
    }
    if (!key) {
        std::printf("Host check: %d, key: %s\n", -1, "<none>");
        setLastError("the board offered no host key");
        return kSshHostKeyUnavailable;
    }
    // The session supplies the key as raw bytes and the host name is stored unhashed; the mask
    // tells the list both facts along with the key type.
    const int typeMask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | knownHostKeyBit(keyType);
    libssh2_knownhost *found = nullptr;
    // The check takes the bare address and the port and forms the bracketed name itself, whereas
    // the add call below needs the finished name.
    const int check = libssh2_knownhost_checkp(hosts, ip, settings.port, key, keyLen, typeMask, &found);
    std::printf("Host check: %d, key: %s\n", check, check <= LIBSSH2_KNOWNHOST_CHECK_MISMATCH && found ? found->key : "<none>");
    logParts("Host check: ", check, "\n");
    switch (check) {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH:
        return 0;
    // The recorded key is left alone on a mismatch. A board that was given a new key stays refused
    // until its old entry is removed from the file.
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH: {
        const std::string text = "host key of " + hostEntryName(ip, settings.port) + " differs from the one in " + file + "; connection refused";
        setLastError(text);
        logText(text + "\n");
        std::fprintf(stderr, "%s\n", text.c_str());
        return kSshHostKeyMismatch;
    }
    // An unknown board is accepted on first contact and its key written down; later sessions are
    // held to that key. If the key cannot be saved, the session is refused.
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND: {
        const std::string name = hostEntryName(ip, settings.port);
        if (libssh2_knownhost_addc(hosts, name.c_str(), nullptr, key, keyLen, nullptr, 0, typeMask, nullptr) != 0)
            return kSshHostKeyUnavailable;
        // Process id and thread hash keep sessions that record a board at the same time from
        // writing to one temporary.
        const std::string tmp = file + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        if (libssh2_knownhost_writefile(hosts, tmp.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0
            || std::rename(tmp.c_str(), file.c_str()) != 0) {
            std::remove(tmp.c_str());
            setLastError("known hosts file cannot be written: " + file);
            return kSshHostKeyUnavailable;
        }
        logText("new host recorded: " + name + "\n");
        return 0;
    }
    default:
        setLastError("host key check failed for " + hostEntryName(ip, settings.port));
        return kSshHostKeyUnavailable;
    }
}

// An explicitly configured path wins. Without HOME the result starts at "/.ssh/".
std::string homeKey(const std::string &given, const char *name)
{
    if (!given.empty())
        return given;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.ssh/" + name;
}

// Everything one session opened, released in reverse order.
struct Session
{
    int sock = -1;
    LIBSSH2_SESSION *session = nullptr;
    LIBSSH2_CHANNEL *channel = nullptr;
    // The channel belongs to the session and the session talks through the socket, so the reverse
    // order is required. Members still at their initial values are skipped, which lets an
    // operation return at any stage.
    ~Session()
    {
        if (channel)
            libssh2_channel_free(channel);
        if (session) {
            // Blocking mode lets the disconnect message go out; a non-blocking call might return
            // before sending it.
            libssh2_session_set_blocking(session, 1);
            libssh2_session_disconnect_ex(session, SSH_DISCONNECT_BY_APPLICATION, "Normal Shutdown", "");
            libssh2_session_free(session);
        }
        if (sock >= 0) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    }
};

// Connects, shakes hands, checks the host key and logs in.  0 or the failure's result.
int openSession(Session &s, const HavrekSshSettings &settings, const SSHCfg &cfg, bool blocking, const Deadline &deadline)
{
    if (!ensureLibssh2())
        return kSshSetupFailed;
    s.sock = connectTo(cfg.ip, settings.port, deadline);
    if (s.sock < 0) {
        setLastError("cannot connect to " + hostEntryName(cfg.ip, settings.port));
        return kSshSetupFailed;
    }
    s.session = libssh2_session_init_ex(nullptr, nullptr, nullptr, nullptr);
    if (!s.session) {
        std::fprintf(stderr, "Could not initialize SSH session!\n");
        return kSshSessionFailed;
    }
    // Set before the handshake so that it governs all later calls. In blocking mode the EAGAIN
    // loops below normally end after one pass.
    libssh2_session_set_blocking(s.session, blocking ? 1 : 0);
    // A blocking session waits for a silent board no longer than this, call by call.
    if (blocking)
        libssh2_session_set_timeout(s.session, SshTransport::kBlockingLimitMs);
    int rc;
    while ((rc = libssh2_session_handshake(s.session, s.sock)) == LIBSSH2_ERROR_EAGAIN) {
        if (deadline.passed()) {
            std::fprintf(stderr, "libssh2_session_handshake timeout\n");
            return LIBSSH2_ERROR_EAGAIN;
        }
        waitSocket(s.sock, s.session, deadline);
    }
    if (rc) {
        std::fprintf(stderr, "Failure establishing SSH session: %d\n", rc);
        setLastError("no SSH session with " + hostEntryName(cfg.ip, settings.port));
        return rc;
    }
    // The key is checked before the login, so a password is not sent to a board whose key was
    // refused.
    if (const int hk = checkHostKey(s.session, settings, cfg.ip))
        return hk;

    // An empty password selects the key files; there is no fallback from one method to the other.
    const bool byPassword = cfg.password[0] != '\0';
    const std::string pub = homeKey(settings.publicKeyFile, "id_rsa.pub");
    const std::string priv = homeKey(settings.privateKeyFile, "id_rsa");
    for (;;) {
        rc = byPassword ? libssh2_userauth_password_ex(s.session, cfg.user, unsigned(std::strlen(cfg.user)), cfg.password, unsigned(std::strlen(cfg.password)), nullptr)
                        : libssh2_userauth_publickey_fromfile_ex(s.session, cfg.user, unsigned(std::strlen(cfg.user)), pub.c_str(), priv.c_str(), nullptr);
        // EAGAIN means the login is still in progress, and the same call must be repeated with the
        // same arguments until it gives another result.
        if (rc != LIBSSH2_ERROR_EAGAIN)
            break;
        if (deadline.passed()) {
            std::fprintf(stderr, byPassword ? "libssh2_userauth_password timeout\n" : "libssh2_userauth_publickey_fromfile timeout\n");
            return rc;
        }
        waitSocket(s.sock, s.session, deadline);
    }
    if (rc) {
        std::fprintf(stderr, byPassword ? "Authentication by password failed!\n" : "Authentication by public key failed!\n");
        setLastError(std::string("login refused for user ") + cfg.user);
        return rc;
    }
    return 0;
}

// Sends the end-of-file NUL and reads the sink's answer: 0 is success, 1 or 2 begin an
// error text that ends with a line feed.
bool endScpFile(LIBSSH2_CHANNEL *channel)
{
    const char end = '\0';
    if (libssh2_channel_write(channel, &end, 1) != 1) {
        std::fprintf(stderr, "scp: end of file not sent\n");
        return false;
    }
    // Relies on the blocking session of the upload; with a non-blocking one the answer might not
    // have arrived yet and would count as missing.
    char answer = 0;
    if (libssh2_channel_read(channel, &answer, 1) != 1) {
        std::fprintf(stderr, "scp: no answer to the end of file\n");
        return false;
    }
    if (answer == '\0')
        return true;
    std::string text;
    char c = 0;
    // Reads byte by byte up to the line feed, and the 1024 limit stops a board that never sends
    // one.
    while (text.size() < 1024 && libssh2_channel_read(channel, &c, 1) == 1 && c != '\n')
        text += c;
    std::fprintf(stderr, "scp: board refused the file: %s\n", text.c_str());
    logText("scp: board refused the file: " + text + "\n");
    return false;
}

bool terminated(const char *field, std::size_t width)
{
    return std::memchr(field, '\0', width) != nullptr;
}

// The fields go to printf, strlen and libssh2 as C strings, so one without a NUL would be read
// past its end. Both operations check this before using the record.
bool cfgTerminated(const SSHCfg &cfg)
{
    return terminated(cfg.local_file, sizeof cfg.local_file) && terminated(cfg.remote_file, sizeof cfg.remote_file)
        && terminated(cfg.ip, sizeof cfg.ip) && terminated(cfg.user, sizeof cfg.user)
        && terminated(cfg.password, sizeof cfg.password) && terminated(cfg.cmd, sizeof cfg.cmd);
}

// One set of words for all uploads of the process; the request number passed along decides whether
// a write to them still counts.
SshUploadWords g_upload;

} // namespace

SshUploadWords &sshUploadWords() { return g_upload; }

std::string lastSshError()
{
    std::lock_guard<std::mutex> guard(g_errorLock);
    return g_lastError;
}

void clearLastSshError() { setLastError(""); }

// Rounds down, so 1500 of 4000 bytes gives 37 and 100 appears only when everything is sent. An
// empty file is complete from the start.
int uploadPercent(unsigned long long sent, unsigned long long size)
{
    if (size == 0)
        return 100;
    if (sent >= size)
        return 100;
    return int(sent * 100ULL / size);
}

// Text must leave room for the NUL: a 32-byte field takes 31 characters. Longer text, or text with
// a NUL inside that would cut it short, is refused and the field stays zeroed instead of holding a
// truncated value.
bool putField(char *field, std::size_t width, const std::string &text)
{
    std::memset(field, 0, width);
    if (text.size() + 1 > width || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

// Copies address, user and password only; the caller adds file names or the command afterwards. A
// request field filled to its last byte yields 32 characters, which putField refuses, so false is
// returned.
bool fillSshCfg(SSHCfg &cfg, const UpdateCfg &req)
{
    std::memset(&cfg, 0, sizeof cfg);
    return putField(cfg.ip, sizeof cfg.ip, std::string(req.ip, strnlen(req.ip, sizeof req.ip)))
        && putField(cfg.user, sizeof cfg.user, std::string(req.ssh_user, strnlen(req.ssh_user, sizeof req.ssh_user)))
        && putField(cfg.password, sizeof cfg.password, std::string(req.ssh_password, strnlen(req.ssh_password, sizeof req.ssh_password)));
}

SshTransport::SshTransport(HavrekSshSettings settings) : m_settings(std::move(settings)) {}

// Result 0 means the command ran and its output was read to the end, not that it succeeded: its
// exit status is only printed. LIBSSH2_ERROR_EAGAIN means the time ran out, and other values come
// from the stage that failed.
int SshTransport::cmdWithTimeout(const SSHCfg &cfg, char *out, std::size_t capacity, double limitSeconds) const
{
    if (!cfgTerminated(cfg))
        return kSshSetupFailed;
    // One deadline covers connecting, login, execution and closing together, so a slow login
    // leaves less time for the command.
    const Deadline deadline(limitSeconds);
    std::printf("commandline:%s\n", cfg.cmd);
    logParts("commandline:", cfg.cmd, "\n");
    Session s;
    int rc = openSession(s, m_settings, cfg, false, deadline);
    if (rc)
        return rc;

    // A null channel can mean "not yet" or a real failure; only the session's last error tells
    // them apart.
    while (!(s.channel = libssh2_channel_open_session(s.session))
           && libssh2_session_last_errno(s.session) == LIBSSH2_ERROR_EAGAIN) {
        if (deadline.passed()) {
            std::fprintf(stderr, "libssh2_channel_open_session timeout\n");
            return LIBSSH2_ERROR_EAGAIN;
        }
        waitSocket(s.sock, s.session, deadline);
    }
    if (!s.channel) {
        std::fprintf(stderr, "libssh2_channel_open_session Error\n");
        return libssh2_session_last_errno(s.session);
    }
    while ((rc = libssh2_channel_exec(s.channel, cfg.cmd)) == LIBSSH2_ERROR_EAGAIN) {
        if (deadline.passed()) {
            std::fprintf(stderr, "libssh2_channel_exec timeout\n");
            return rc;
        }
        waitSocket(s.sock, s.session, deadline);
    }
    if (rc) {
        std::fprintf(stderr, "exec error\n");
        return rc;
    }

    std::unique_ptr<char[]> chunk(new char[kChunk]);
    long long byteCount = 0;
    for (;;) {
        std::memset(chunk.get(), 0, kChunk);
        // Reads the command's standard output only; text the command writes to its standard error
        // is not collected here.
        const ssize_t n = libssh2_channel_read(s.channel, chunk.get(), kChunk);
        if (n > 0) {
            byteCount += n;
            std::fprintf(stderr, "We read:\n");
            std::fwrite(chunk.get(), 1, std::size_t(n), stderr);
            logText(std::string(chunk.get(), std::size_t(n)));
            if (out && capacity > 0) {
                // The buffer holds the last chunk, always terminated.
                std::memset(out, 0, capacity);
                std::memcpy(out, chunk.get(), std::min<std::size_t>(std::size_t(n), capacity - 1));
            }
            continue;
        }
        // Nothing to read at the moment. The deadline is looked at only here, so output that keeps
        // arriving is still read after the limit has passed.
        if (n == LIBSSH2_ERROR_EAGAIN) {
            if (deadline.passed()) {
                rc = LIBSSH2_ERROR_EAGAIN;
                break;
            }
            waitSocket(s.sock, s.session, deadline);
            continue;
        }
        // A read error is kept in rc and the channel is still closed below, so the caller gets the
        // read error and not the result of closing.
        if (n < 0) {
            std::fprintf(stderr, "libssh2_channel_read returned %d\n", int(n));
            rc = int(n);
        }
        break;  // 0: end of the command's output
    }
    // After a timeout the close handshake is skipped, since it would wait for the same silent
    // board; the Session destructor does the release.
    if (rc == LIBSSH2_ERROR_EAGAIN)
        return rc;

    int closeRc;
    while ((closeRc = libssh2_channel_close(s.channel)) == LIBSSH2_ERROR_EAGAIN) {
        if (deadline.passed()) {
            std::fprintf(stderr, "libssh2_channel_close timeout\n");
            return closeRc;
        }
        waitSocket(s.sock, s.session, deadline);
    }
    if (closeRc == 0) {
        // The exit status and signal arrive with the closing of the channel, so they are asked for
        // only after a successful close.
        char *signal = nullptr;
        const int exitCode = libssh2_channel_get_exit_status(s.channel);
        libssh2_channel_get_exit_signal(s.channel, &signal, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (signal)
            std::fprintf(stderr, "\nGot signal: %s\n", signal);
        else
            std::fprintf(stderr, "\nEXIT: %d bytecount: %lld\n", exitCode, byteCount);
        // libssh2 allocated the signal text, so it must go back through the same session's
        // allocator and before the session is freed.
        libssh2_free(s.session, signal);
    }
    std::fprintf(stderr, "all done\n");
    return rc;
}

int SshTransport::cmd(const SSHCfg &cfg, char *out, std::size_t capacity) const
{
    // A negative limit runs the command without a deadline, so a command that never ends keeps the
    // caller waiting.
    return cmdWithTimeout(cfg, out, capacity, -1);
}

// Makes up to retries + 1 attempts, so 2 allows three runs. A command may therefore run more than
// once on the board when an attempt fails after it was started.
int SshTransport::cmdRetry(const SSHCfg &cfg, char *out, std::size_t capacity, int retries) const
{
    int rc = 0;
    for (int attempt = 1; attempt <= retries + 1; ++attempt) {
        rc = cmd(cfg, out, capacity);
        // EAGAIN is handed back at once like success; only other failures are tried again.
        if (rc == 0 || rc == LIBSSH2_ERROR_EAGAIN)
            return rc;
        if (attempt <= retries)
            logText("ssh2cmd_retrying\n");
    }
    logText("ssh2cmd_retry err\n");
    return rc;
}

void SshTransport::cmdThread(const SSHCfg *cfg) const
{
    if (!cfg) {
        logText("ssh2cmd_thread,ssh_cfg is NULL\n");
        return;
    }
    // The thread is detached and may outlive both this object and the caller's record, so it works
    // on copies. Its result is dropped; the output goes to stderr and the log.
    std::thread([self = *this, copy = *cfg]() { self.cmdRetry(copy, nullptr, 0, 2); }).detach();
}

// Reports under the request that is current at the moment of the call.
int SshTransport::scpWrite(const SSHCfg &cfg) const
{
    return scpWrite(cfg, sshUploadWords().request.load());
}

// The outcome is published in the shared words: status 7 with progress -1 for a failure before any
// data was sent, or with the percentage reached for a later one.
int SshTransport::scpWrite(const SSHCfg &cfg, unsigned request) const
{
    SshUploadWords &words = sshUploadWords();
    const auto failedWith = [&](int progress) { words.publish(request, 7, progress); };
    if (!cfgTerminated(cfg)) {
        failedWith(-1);
        return 0;
    }
    struct stat st{};
    FILE *file = std::fopen(cfg.local_file, "rb");
    if (!file || ::fstat(::fileno(file), &st) != 0) {
        std::fprintf(stderr, "Cannot open local file %s\n", cfg.local_file);
        if (file)
            std::fclose(file);
        failedWith(-1);
        return 0;
    }
    // Closes the file on every return below; until here a failure has to close it by hand.
    std::unique_ptr<FILE, int (*)(FILE *)> fileGuard(file, std::fclose);
    const unsigned long long size = static_cast<unsigned long long>(st.st_size);
    std::printf("local_file_size=%llu\n", size);
    std::printf("scp_write:%s-%s\n", cfg.ip, cfg.user);
    std::printf("loclfile:%s\nscppath:%s\n", cfg.local_file, cfg.remote_file);

    Session s;
    // No overall deadline, because the duration depends on the file size. Connecting has its own
    // wait, and each later call is bounded by the session timeout set in openSession.
    if (openSession(s, m_settings, cfg, true, Deadline(-1)) != 0) {
        failedWith(-1);
        return 0;
    }
    // A SHA-1 fingerprint has 20 bytes. It is printed for information; whether the host is
    // accepted was already decided in checkHostKey.
    if (const char *fp = libssh2_hostkey_hash(s.session, LIBSSH2_HOSTKEY_HASH_SHA1)) {
        std::printf("Fingerprint: ");
        for (int i = 0; i < 20; ++i)
            std::printf("%02X ", static_cast<unsigned char>(fp[i]));
        std::printf("\n");
    }
    // SCP announces the size before the data, so exactly this many bytes must follow. The board's
    // file gets the permission bits of the local one.
    s.channel = libssh2_scp_send64(s.session, cfg.remote_file, int(st.st_mode & 0777), libssh2_int64_t(size), 0, 0);
    if (!s.channel) {
        char *msg = nullptr;
        const int err = libssh2_session_last_error(s.session, &msg, nullptr, 0);
        std::fprintf(stderr, "Unable to open a session: (%d) %s\n", err, msg ? msg : "");
        failedWith(-1);
        return 0;
    }
    std::printf("SCP session waiting to send file\n");
    char buf[32768];
    unsigned long long sent = 0;
    bool failed = false;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, file);
        if (n == 0)
            break;
        // Published before the block is written, so the percentage covers only data already handed
        // over. A refused publish means a newer request owns the words, and this upload stops
        // without touching them.
        if (!words.publish(request, 1, uploadPercent(sent, size))) {
            std::fprintf(stderr, "scp: a newer request took over; upload ended\n");
            return 0;
        }
        const char *p = buf;
        std::size_t left = n;
        while (left > 0) {
            // One call may take less than the whole block, so the pointer, the rest and the total
            // advance by what was accepted.
            const ssize_t w = libssh2_channel_write(s.channel, p, left);
            if (w < 0) {
                std::fprintf(stderr, "ERROR %d\n", int(w));
                failed = true;
                break;
            }
            p += w;
            left -= std::size_t(w);
            sent += std::size_t(w);
        }
        if (failed)
            break;
    }
    // Only the announced number of bytes may be closed as a complete file. If the local file grew
    // or shrank meanwhile, sent differs from size and the upload ends as failed below.
    if (!failed && sent == size) {
        // The scp protocol ends a file with a NUL byte that the board's sink acknowledges
        // with its own (or with an error text): only then has it stored the whole file, and
        // a sink that sees the end of input instead ends in failure.
        failed = !endScpFile(s.channel);
    }
    if (!failed) {
        std::printf("Sending EOF\n");
        failed = libssh2_channel_send_eof(s.channel) != 0;
        std::printf("Waiting for EOF\n");
        // The call stands before "|| failed" so that it runs even after an earlier step failed;
        // the other order would skip it.
        failed = libssh2_channel_wait_eof(s.channel) != 0 || failed;
        std::printf("Waiting for channel to close\n");
        failed = libssh2_channel_wait_closed(s.channel) != 0 || failed;
        const int exitStatus = libssh2_channel_get_exit_status(s.channel);
        // The receiving program can still report failure in its exit status after it acknowledged
        // the data.
        failed = failed || exitStatus != 0;
    }
    const int percent = uploadPercent(sent, size);
    // The cap at 99 matters when all bytes were sent but the board refused the file: the
    // percentage would be 100 although the status is 7.
    if (failed || sent != size)
        failedWith(std::min(percent, 99));
    else
        words.publish(request, words.status.load(), percent);
    std::printf("all done\n");
    return 0;
}

int SshTransport::scpWriteRetry(const SSHCfg &cfg, int retries, unsigned request) const
{
    for (int attempt = 1; attempt <= retries + 1; ++attempt) {
        if (scpWrite(cfg, request) == 0)
            return 0;
        if (attempt <= retries) {
            logText("scp_write_retry ing\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        }
    }
    logText("scp_write_retry err\n");
    return -1;
}

void SshTransport::scpThread(const SSHCfg *cfg) const
{
    if (!cfg)
        return;
    // Read on the calling thread, before the new one starts. Read later, the number could already
    // belong to a following request, and this upload would report as if it were that one.
    const unsigned request = sshUploadWords().request.load();
    // Settings and record are copied into the detached thread, so the caller may free or reuse cfg
    // as soon as this returns.
    std::thread([self = *this, copy = *cfg, request]() { self.scpWriteRetry(copy, 2, request); }).detach();
}

} // namespace havrek
