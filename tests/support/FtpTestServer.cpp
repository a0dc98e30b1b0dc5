#include "FtpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start(const QString& root, const QString& user, const QString& password,
                          const QStringList& options)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PENDARA_FTP_PASSWORD", password); // never on the command line
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only Debian's own interpreter imports pyftpdlib.
    m_process.start("/usr/bin/python3",
                    QStringList{FTP_STORE_SCRIPT, "--root", root, "--user", user} + options);
    // Generous limits: on a busy machine the interpreter and pyftpdlib take seconds to load.
    if (!m_process.waitForStarted(30000)) {
        m_error = "cannot start the FTP server: " + m_process.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains('\n') && timer.elapsed() < 60000) {
        if (!m_process.waitForReadyRead(500) && m_process.state() != QProcess::Running)
            break;
        out += m_process.readAllStandardOutput();
    }
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 3 || words[0] != "READY") {
        m_error = "FTP server not ready: " + QString::fromUtf8(out)
            + QString::fromUtf8(m_process.readAllStandardError());
        stop();
        return false;
    }
    m_port = words[2].toInt();
    return m_port > 0;
}

void FtpTestServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void FtpTestServer::pause()
{
    if (m_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP);
}

void FtpTestServer::resume()
{
    if (m_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
}

void FtpTestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

static int bindLoopback(int fd)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        return 0;
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

SilentListener::SilentListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0)
        return;
    m_port = bindLoopback(m_fd);
    if (m_port == 0 || ::listen(m_fd, 8) != 0)
        m_port = 0;
}

SilentListener::~SilentListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int closedPort()
{
    // Bind a port, then release it: nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int port = bindLoopback(fd);
    ::close(fd);
    return port;
}

// ---------------------------------------------------------------- pure-ftpd

namespace {
// Debian's package unpacked by scripts/unpack-test-peers.sh, never installed: an installed
// one would start an FTP service for the machine's accounts on port 21.
const char kPureFtpd[] = PURE_FTPD_ROOT "/usr/sbin/pure-ftpd";
const char kPurePw[] = PURE_FTPD_ROOT "/usr/bin/pure-pw";
const char kUnshare[] = "/usr/bin/unshare";
const uid_t kNobody = 65534;

bool asRoot()
{
    return ::geteuid() == 0;
}

// Not as root, the server runs in a user namespace of its own, as the tester's own account
// with the capabilities it needs there (chroot, the switch to the login's account, which is
// the same).  The namespace's one group cannot be set (the kernel refuses setgroups there),
// so the server's call to set it to that very group is answered by the preloaded library.
QStringList plainUserPrefix()
{
    return {QString::fromLatin1(kUnshare), "--user", "--map-user=" + QString::number(::geteuid()),
            "--map-group=" + QString::number(::getegid()), "--keep-caps", "--"};
}

// Whether this account may make such a namespace (some systems forbid it).
bool userNamespaceAllowed()
{
    static const bool allowed = [] {
        QProcess probe;
        const QStringList command = plainUserPrefix() << "/bin/true";
        probe.start(command.first(), command.mid(1));
        return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }();
    return allowed;
}

// Whether something on 127.0.0.1:`port` sends a first line (the server's greeting).
bool greets(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    if (ok) {
        timeval tv{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char c = 0;
        ok = ::recv(fd, &c, 1, 0) == 1 && c == '2';
    }
    ::close(fd);
    return ok;
}

bool handTo(const QString& path, uid_t uid)
{
    if (::chown(QFile::encodeName(path).constData(), uid, uid) != 0)
        return false;
    if (!QFileInfo(path).isDir())
        return true;
    for (const QFileInfo& e : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!handTo(e.absoluteFilePath(), uid))
            return false;
    return true;
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Runs `launch` (which starts `process` for the port it is given, false on a hard error with
// `error` set) until the server greets there; a port another process took first is tried
// again with another one.
bool startOnFreePort(QProcess& process, int& port, QString& error, const QString& name,
                     const std::function<bool(int)>& launch)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = closedPort();
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (!launch(port))
            return false;
        if (!process.waitForStarted(10000)) {
            error = "cannot start " + name + ": " + process.errorString();
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && process.state() == QProcess::Running) {
            if (greets(port))
                return true;
            QThread::msleep(20);
        }
        error = name + " did not come up: " + QString::fromLocal8Bit(process.readAll());
        stopProcess(process);
    }
    return false;
}
} // namespace

PureFtpdServer::~PureFtpdServer()
{
    stop();
}

QString PureFtpdServer::unavailableReason()
{
    if (!QFileInfo(QString::fromLatin1(kPureFtpd)).isExecutable() || !QFileInfo(QString::fromLatin1(kPurePw)).isExecutable())
        return QStringLiteral("pure-ftpd is not unpacked in " PURE_FTPD_ROOT " (scripts/unpack-test-peers.sh)");
    if (!asRoot() && !userNamespaceAllowed())
        return QStringLiteral("pure-ftpd runs for a plain user in a user namespace, which this system does not allow "
                              "(run the suite as root, or allow unprivileged user namespaces)");
    return QString();
}

bool PureFtpdServer::start(const QString& root, const QString& work, const QString& user, const QString& password,
                           const QStringList& options)
{
    m_error = unavailableReason();
    if (!m_error.isEmpty())
        return false;
    m_root = root;
    if (!QDir().mkpath(work) || (asRoot() && !handTo(root, kNobody))) {
        m_error = "cannot prepare " + work + " or hand " + root + " to nobody";
        return false;
    }
    // The folders above the root must let the account through.
    if (asRoot())
        for (QDir up(QFileInfo(root).absolutePath()); !up.isRoot(); up.cdUp())
            QFile::setPermissions(up.absolutePath(), QFile::permissions(up.absolutePath()) | QFile::ExeOther);
    // Root maps the login to "nobody"; a plain user to the account the server runs as.
    const uint uid = asRoot() ? kNobody : ::geteuid(), gid = asRoot() ? kNobody : ::getegid();
    const QString passwd = work + "/pureftpd.passwd", db = work + "/pureftpd.pdb";
    QFile::remove(passwd);
    QFile::remove(db);
    // pure-pw's own hash (argon2id) costs seconds per login: the user's line is written with
    // a SHA-512 crypt hash (the interpreter's crypt module, the password on its input), then
    // compiled into the database pure-ftpd reads.
    QProcess hash;
    hash.start("/usr/bin/python3",
               {"-W", "ignore", "-c",
                "import crypt, sys; print(crypt.crypt(sys.stdin.readline().rstrip('\\n'), crypt.mksalt(crypt.METHOD_SHA512)))"});
    hash.write((password + "\n").toUtf8());
    hash.closeWriteChannel();
    if (!hash.waitForFinished(30000) || hash.exitCode() != 0) {
        m_error = "cannot hash the password: " + QString::fromLocal8Bit(hash.readAllStandardError());
        return false;
    }
    const QByteArray hashed = hash.readAllStandardOutput().trimmed();
    QFile users(passwd);
    if (!hashed.startsWith("$6$") || !users.open(QIODevice::WriteOnly)
        || users.write(user.toUtf8() + ':' + hashed + ':' + QByteArray::number(uid) + ':'
                       + QByteArray::number(gid) + "::" + QFile::encodeName(QFileInfo(root).absoluteFilePath())
                       + "/./::::::::::::\n")
               <= 0) {
        m_error = "cannot write " + passwd;
        return false;
    }
    users.close();
    QProcess pw;
    pw.start(QString::fromLatin1(kPurePw), {"mkdb", db, "-f", passwd});
    if (!pw.waitForFinished(30000) || pw.exitCode() != 0 || !QFileInfo::exists(db)) {
        m_error = "pure-pw mkdb failed: " + QString::fromLocal8Bit(pw.readAllStandardError());
        return false;
    }
    // A port nobody holds; another process may take it before the server does: tried again.
    return startOnFreePort(m_process, m_port, m_error, "pure-ftpd", [&](int port) {
        // Foreground, loopback only, the user database, no anonymous login, no name lookups.
        const QStringList server = QStringList{QString::fromLatin1(kPureFtpd), "-S", "127.0.0.1," + QString::number(port),
                                               "-l", "puredb:" + db, "-E", "-H"}
                                   + options;
        if (asRoot()) {
            m_process.start(server.first(), server.mid(1));
        } else {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LD_PRELOAD", SAME_GROUP_SETGROUPS_LIBRARY);
            m_process.setProcessEnvironment(env);
            const QStringList command = plainUserPrefix() + server;
            m_process.start(command.first(), command.mid(1));
        }
        return true;
    });
}

bool PureFtpdServer::handOver() const
{
    // A plain user's server writes as that user already.
    return !m_root.isEmpty() && (!asRoot() || handTo(m_root, kNobody));
}

void PureFtpdServer::stop()
{
    stopProcess(m_process);
}

// ---------------------------------------------------------------- vsftpd

namespace {
// Unpacked like pure-ftpd (scripts/unpack-test-peers.sh), never installed.
const char kVsftpd[] = VSFTPD_ROOT "/usr/sbin/vsftpd";
} // namespace

VsftpdServer::~VsftpdServer()
{
    stop();
}

QString VsftpdServer::unavailableReason()
{
    if (!QFileInfo(QString::fromLatin1(kVsftpd)).isExecutable())
        return QStringLiteral("vsftpd is not unpacked in " VSFTPD_ROOT " (scripts/unpack-test-peers.sh)");
    return QString();
}

bool VsftpdServer::start(const QString& root, const QString& work, const QStringList& extraConfig)
{
    m_error = unavailableReason();
    if (!m_error.isEmpty())
        return false;
    const QString empty = work + "/empty";
    if (!QDir().mkpath(empty)) {
        m_error = "cannot prepare " + work;
        return false;
    }
    return startOnFreePort(m_process, m_port, m_error, "vsftpd", [&](int port) {
        const QString config = work + "/vsftpd.conf";
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = "cannot write " + config;
            return false;
        }
        // Foreground, loopback only, as the launching user; the anonymous account may write
        // where the tests' store lies.  Its own log, nothing to the system's.
        const QStringList lines = QStringList{
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=" + QString::number(port),
            "background=NO", "run_as_launching_user=YES", "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO",
            "anonymous_enable=YES", "local_enable=NO", "no_anon_password=YES", "ftp_username=nobody",
            "anon_root=" + QFileInfo(root).absoluteFilePath(), "write_enable=YES", "anon_upload_enable=YES",
            "anon_mkdir_write_enable=YES", "anon_other_write_enable=YES", "anon_umask=022",
            "secure_chroot_dir=" + QFileInfo(empty).absoluteFilePath(), "pasv_enable=YES", "syslog_enable=NO",
            "xferlog_enable=YES", "log_ftp_protocol=YES", "vsftpd_log_file=" + QFileInfo(work).absoluteFilePath() + "/vsftpd.log",
            "max_per_ip=0", "max_clients=0"} + extraConfig;
        f.write(lines.join('\n').toUtf8() + '\n');
        f.close();
        m_process.start(QString::fromLatin1(kVsftpd), {config});
        return true;
    });
}

void VsftpdServer::stop()
{
    stopProcess(m_process);
}
