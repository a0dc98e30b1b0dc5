#include "FtpTestServer.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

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
