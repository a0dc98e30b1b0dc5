#pragma once
// A real FTP server (pyftpdlib, through the simulated controller's store script) on
// 127.0.0.1 and a free port, over a folder of the test's sandbox.

#include "PeerProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class FtpTestServer
{
public:
    ~FtpTestServer();

    // Starts the server over `root`; false (with the reason in error()) when it does not come
    // up within a few seconds.
    bool start(const QString& root, const QString& user, const QString& password,
               const QStringList& options = {});
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString error() const { return m_error; }

    void kill();            // SIGKILL: the server disappears without a word
    void pause();           // SIGSTOP: the server stays connected but answers nothing
    void resume();          // SIGCONT
    void stop();            // SIGTERM and wait

private:
    PeerProcess m_process;
    int m_port = 0;
    QString m_error;
};

// Debian's pure-ftpd on 127.0.0.1 and a free port, over `root`, with one virtual user (its
// own user database in `work`).  Pure-ftpd maps a virtual user to a system account other
// than root.  Started by root, the user maps to "nobody", and `root` is handed to that
// account (handOver() after the test wrote there).  Started by a plain user, the server runs
// in a user namespace as that user and the login maps to the same account.
// unavailableReason() says why it cannot run here (not unpacked, or no user namespaces for
// a plain user); the suites skip it then (QSKIP_PEER, PeerSkip.h).
class PureFtpdServer
{
public:
    ~PureFtpdServer();

    static QString unavailableReason();   // empty when it can run
    // `options`: pure-ftpd's own switches (e.g. "-x", no names beginning with a dot).
    bool start(const QString& root, const QString& work, const QString& user, const QString& password,
               const QStringList& options = {});
    int port() const { return m_port; }
    QString error() const { return m_error; }
    void stop();
    // Hands what was written under the root since the start to the server's account.
    bool handOver() const;

private:
    PeerProcess m_process;
    QString m_root;
    int m_port = 0;
    QString m_error;
};

// Debian's vsftpd on 127.0.0.1 and a free port, over `root`, with a configuration of its own
// in `work`, run as the user that starts it (no privilege switch, no chroot, no PAM): the
// account is vsftpd's anonymous one, user "ftp" with any password, allowed to write, rename
// and remove.  `extraConfig`: more of vsftpd's configuration lines (e.g. "anon_max_rate=3000").
class VsftpdServer
{
public:
    static constexpr const char* User = "ftp";

    ~VsftpdServer();

    static QString unavailableReason();   // empty when it can run
    bool start(const QString& root, const QString& work, const QStringList& extraConfig = {});
    int port() const { return m_port; }
    QString error() const { return m_error; }
    void stop();

private:
    PeerProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes them) but never
// sends a byte: a peer that does not answer.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();
