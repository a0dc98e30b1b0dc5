// The guard of both plug-ins' saves against real FTP servers on 127.0.0.1: two pendants
// saving one file at once take turns by the lock and are each told what the controller
// holds, another pendant's live lock refuses a save and a dead one is taken over, a failed
// upload leaves nothing beside the file, a slow link that keeps up the minimum rate gets its file through,
// and a stopped upload leaves the file as it was.  A removal takes its turn as a save does, and
// a lock taken over from a pendant stays the new holder's.  A pendant killed or cut off while
// it holds the lock shuts nobody out for long: it takes its lock back at once, another
// pendant within the lease, and of two that find one dead lock at once, one takes it over.

#include <ChosenFunctions.h>
#include <ControllerFileGuard.h>
#include <FtpTestServer.h>
#include <UploadTemporaries.h>

#include <TarvixUtil/Ftp.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <tuple>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const char kUser[] = "robot";
const char kPassword[] = "Gd-4r8u2";
const char kRemote[] = "TecParameter/cfg.dat";
constexpr std::size_t kMaxBytes = 1024 * 1024;

QByteArray content(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xff);
    return b;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

std::string u8(const QString& s) { return s.toStdString(); }

enum Server { Pyftpdlib, PureFtpd, Vsftpd };

enum Fault { Killed, LinkCut, Alive };

// The servers the lease is tried on: with and without file times.
const std::vector<std::tuple<const char*, Server, QStringList>>& leaseServers()
{
    static const std::vector<std::tuple<const char*, Server, QStringList>> servers = {
        {"pyftpdlib", Pyftpdlib, {}},
        {"pyftpdlib without MDTM", Pyftpdlib, {"--answer", "MDTM=502"}},
        {"pure-ftpd", PureFtpd, {}},
        {"vsftpd", Vsftpd, {}}};
    return servers;
}

// The lease shortened, the wait for a live holder kept longer than it.
ControllerFileLock::Times leaseTimes()
{
    ControllerFileLock::Times t;
    t.waitMs = 30000;
    t.leaseMs = 3000;
    t.renewMs = 500;
    t.pollMs = 100;
    return t;
}

// One pendant's save to the server at `port`: its bytes in its own local file `local`,
// checked against `read`.
ControllerFileGuard::Result saveAs(int port, const std::string& user, const QString& local, const QByteArray& bytes,
                                   const QByteArray& read, std::function<bool()> stop,
                                   const ControllerFileLock::Times& times, std::function<void(int)> waitReport = {})
{
    if (!writeFile(local, bytes))
        return {};
    ftp::client c;
    if (!c.connect("127.0.0.1", port, user, kPassword).is_positive())
        return {};
    c.set_stop_check(std::move(stop));
    ControllerFileGuard guard(c, kRemote, kMaxBytes, u8(local + ".check"));
    guard.setLockTimes(times);
    guard.setWaitReport(std::move(waitReport));
    return guard.replace(u8(local), read.toStdString());
}

// The holder's link to the server: its control connections go through this relay on
// loopback, which a cut ends (no connection through it any more), and every TCP connection of
// the process is shut down with it (its data connections go to the server directly).
class Link
{
public:
    explicit Link(int serverPort) : m_server(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), len) != 0
            || ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0
            || ::pipe(m_wake) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Link() { cut(); }
    int port() const { return m_port; }

    void cut()
    {
        if (m_thread.joinable()) {
            (void)!::write(m_wake[1], "x", 1);
            m_thread.join();
        }
        QDir fds("/proc/self/fd");
        for (const QString& name : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            struct stat st;
            const int fd = name.toInt();
            if (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
                ::shutdown(fd, SHUT_RDWR);
        }
    }

private:
    int connectServer() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_server));
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

    void run()
    {
        std::vector<std::pair<int, int>> pairs; // client side, server side
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const auto& [c, srv] : pairs) {
                fds.push_back({c, POLLIN, 0});
                fds.push_back({srv, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            std::vector<std::pair<int, int>> still;
            if (fds[1].revents & POLLIN) {
                const int c = ::accept(m_listener, nullptr, nullptr);
                const int srv = c >= 0 ? connectServer() : -1;
                if (srv >= 0)
                    still.push_back({c, srv});
                else if (c >= 0)
                    ::close(c);
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const auto [c, srv] = pairs[i];
                bool open = true;
                for (const auto& [from, to] : {std::pair<int, int>{c, srv}, std::pair<int, int>{srv, c}}) {
                    const short ev = fds[2 + 2 * i + (from == c ? 0 : 1)].revents;
                    if (!open || !ev)
                        continue;
                    char buffer[4096];
                    const ssize_t got = ::read(from, buffer, sizeof buffer);
                    open = got > 0 && ::write(to, buffer, size_t(got)) == got;
                }
                if (open)
                    still.push_back(pairs[i]);
                else {
                    ::close(c);
                    ::close(srv);
                }
            }
            pairs.swap(still);
        }
        for (const auto& [c, srv] : pairs) {
            ::close(c);
            ::close(srv);
        }
        ::close(m_listener);
    }

    int m_server;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

bool readLine(int fd, QByteArray& line, int timeoutMs)
{
    line.clear();
    QElapsedTimer t;
    t.start();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int left = timeoutMs - int(t.elapsed());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return false;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

void writeLine(int fd, const QByteArray& line)
{
    const QByteArray l = line + "\n";
    (void)!::write(fd, l.constData(), size_t(l.size()));
}
using Outcome = ControllerFileGuard::Outcome;
} // namespace

Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(ControllerFileGuard::Outcome)
Q_DECLARE_METATYPE(ftp::failure)

class TestControllerFileGuard : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_store, m_work;
    std::unique_ptr<FtpTestServer> m_py;
    std::unique_ptr<PureFtpdServer> m_pure;
    std::unique_ptr<VsftpdServer> m_vs;
    int m_port = 0;
    std::string m_user = kUser;

    QString folder() const { return m_store + "/TecParameter"; }
    QString target() const { return m_store + "/" + kRemote; }
    QStringList leftovers() const { return uploadTemporaries(folder(), "cfg.dat"); }

    bool start(Server server, const QStringList& options)
    {
        QString error;
        switch (server) {
        case Pyftpdlib:
            m_py = std::make_unique<FtpTestServer>();
            if (m_py->start(m_store, kUser, kPassword, options)) {
                m_port = m_py->port();
                return true;
            }
            error = m_py->error();
            break;
        case PureFtpd:
            m_pure = std::make_unique<PureFtpdServer>();
            if (m_pure->start(m_store, m_dir->filePath("pure"), kUser, kPassword, options)) {
                m_port = m_pure->port();
                return true;
            }
            error = m_pure->error();
            break;
        case Vsftpd:
            m_vs = std::make_unique<VsftpdServer>();
            if (m_vs->start(m_store, m_dir->filePath("vsftpd"), options)) {
                m_port = m_vs->port();
                m_user = VsftpdServer::User;
                return true;
            }
            error = m_vs->error();
            break;
        }
        qWarning("%s", qPrintable(error));
        return false;
    }

    bool login(ftp::client& c) { return c.connect("127.0.0.1", m_port, m_user, kPassword).is_positive(); }

    // One pendant's save: its bytes in its own local file, checked against `read`.
    ControllerFileGuard::Result save(const QString& name, const QByteArray& bytes, const QByteArray& read,
                                     std::function<bool()> stop = {}, ControllerFileLock::Times times = {},
                                     std::function<void(int)> waitReport = {})
    {
        return saveAs(m_port, m_user, m_work + "/" + name, bytes, read, std::move(stop), times, std::move(waitReport));
    }

    QStringList lockLeftovers() const
    {
        return QDir(folder()).entryList({".cfg.dat.lock*", "cfg.dat.lock*"},
                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Another pendant's lock on the file, named by its owner file, as of `age` seconds ago.
    bool placeLock(qint64 age, bool named = true, const QString& name = ".cfg.dat.lock")
    {
        const QString lock = folder() + "/" + name;
        if (!QDir().mkpath(lock))
            return false;
        if (!named)
            return true;
        if (!writeFile(lock + "/owner", "another pendant\n"))
            return false;
        // Dated once the bytes are written: closing after a write would date it now.
        QFile owner(lock + "/owner");
        return owner.open(QIODevice::ReadOnly)
               && owner.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime);
    }

    // Two saves of one file at once, each told exactly what the controller holds: the one
    // whose turn came first by the lock "sent", the other that the file changed, the file the
    // first one's byte for byte, and nothing left beside it.  `firstWins`: the first pendant
    // ended its upload well ahead, so its turn came first.
    void checkTwoSavers(const ControllerFileGuard::Result& a, const QByteArray& first,
                        const ControllerFileGuard::Result& b, const QByteArray& second, bool firstWins)
    {
        // outcome/failure, and "short" for a check that read only the first part of the file.
        const auto tell = [](const ControllerFileGuard::Result& r) {
            return QString("%1/%2%3").arg(int(r.outcome)).arg(int(r.failure)).arg(r.shortCopy ? " short" : "");
        };
        const QString told = QString("p1 %1, p2 %2").arg(tell(a), tell(b));
        const bool aWon = a.outcome == Outcome::Sent;
        QVERIFY2(aWon != (b.outcome == Outcome::Sent), qPrintable(told));
        QVERIFY2((aWon ? b : a).outcome == Outcome::Changed, qPrintable(told));
        if (firstWins)
            QVERIFY2(aWon, qPrintable(told));
        QVERIFY(readFile(target()) == (aWon ? first : second));
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(lockLeftovers(), QStringList());
    }

    // The controller holds `original`; the server serves it.
    bool startOver(Server server, const QStringList& options, const QByteArray& original)
    {
        return writeFile(target(), original) && start(server, options) && (!m_pure || m_pure->handOver());
    }

    // A pendant's save in a child process: once its lock is named it pauses in its check
    // (its stop check, asked while the file comes) until told to go on, losing its link
    // there when cut off; it reports the outcome; told a port, it saves `next` once more and
    // reports that outcome and how long it took.  `samePendant` false: another pendant, with
    // its lasting name and its local files in folders of its own.
    struct Holder {
        pid_t pid = -1;
        int to = -1, from = -1;
        bool read(QByteArray& line) const { return readLine(from, line, 120000); }
        void tell(const QByteArray& line) const { writeLine(to, line); }
        void reap()
        {
            if (pid <= 0)
                return;
            ::close(to);
            ::close(from);
            int status = 0;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
        Holder() = default;
        Holder(Holder&& o) noexcept : pid(o.pid), to(o.to), from(o.from) { o.pid = -1; }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        ~Holder() { reap(); }
    };
    Holder startHolder(bool samePendant, Fault fault, const ControllerFileLock::Times& times)
    {
        Holder h;
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return h;
        // A program of its own (this one started afresh), not a copy of this process with its
        // threads.
        QByteArray work = QFile::encodeName(m_work);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!samePendant) {
            env.insert("PENDARA_SANDBOX", m_dir->path());
            work = QFile::encodeName(m_dir->filePath("other-work"));
            QDir().mkpath(QFile::decodeName(work));
        }
        env.insert("TEST_LEASE_HOLDER",
                   QString("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(int(fault)).arg(toChild[0]).arg(fromChild[1]).arg(m_port)
                       .arg(QString::fromStdString(m_user), folder(), QFile::decodeName(work))
                       .arg(times.leaseMs).arg(times.renewMs));
        std::vector<QByteArray> envBytes;
        for (const QString& e : env.toStringList())
            envBytes.push_back(e.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        char* argv[] = {self.data(), nullptr};
        h.pid = ::fork();
        if (h.pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::execve(self.constData(), argv, envp.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        h.to = toChild[1];
        h.from = fromChild[0];
        return h;
    }

    void useSettings(int timeoutMs, int minRate)
    {
        ftp::client_settings s;
        s.timeoutMs = timeoutMs;
        s.minBytesPerSecond = minRate;
        s.loopbackOnly = true;
        ftp::set_client_settings(s);
    }

private slots:
    void init()
    {
        const QString sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        QVERIFY(!sandbox.isEmpty());
        QDir().mkpath(sandbox);
        m_dir = std::make_unique<QTemporaryDir>(sandbox + "/guard-XXXXXX");
        QVERIFY(m_dir->isValid());
        m_store = m_dir->filePath("controller");
        m_work = m_dir->filePath("work");
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(QDir().mkpath(m_work));
        // pure-ftpd serves the folder as the account it maps its user to.
        QFile::setPermissions(m_dir->path(), QFile::permissions(m_dir->path()) | QFile::ExeOther | QFile::ReadOther);
        m_user = kUser;
        useSettings(10000, 1024);
    }

    void cleanup()
    {
        m_py.reset();
        m_pure.reset();
        m_vs.reset();
        m_dir.reset();
        ftp::reset_client_settings();
    }

    // Two pendants read the same file; the second starts its save while the first one's
    // bytes are on their way: the first is told "sent", the second that the file changed.
    void twoSaversAtOnce_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("pyftpdlib receiving 30000 B/s") << Pyftpdlib << QStringList{"--max-rate-in", "30000"};
        QTest::newRow("vsftpd at 30000 B/s") << Vsftpd << QStringList{"anon_max_rate=30000"};
        QTest::newRow("pure-ftpd at 30 KB/s") << PureFtpd << QStringList{"-T", "30:30"};
    }
    void twoSaversAtOnce()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, options);
        const QByteArray original = content(87000, 1), first = content(87000, 2), second = content(87000, 3);
        QVERIFY(writeFile(target(), original));
        QVERIFY(start(server, options));
        if (m_pure)
            QVERIFY(m_pure->handOver());
        ControllerFileGuard::Result a, b;
        std::thread p1([&] { a = save("p1.dat", first, original); });
        // The second pendant saves once the first one's bytes are there and it has taken its
        // turn (its lock stands): the second's upload runs while the first checks, renames and
        // reads back, and its own turn can come only after the first one's.
        QElapsedTimer t;
        t.start();
        while (lockLeftovers().isEmpty() && t.elapsed() < 60000)
            QThread::msleep(2);
        std::thread p2([&] { b = save("p2.dat", second, original); });
        p1.join();
        p2.join();
        checkTwoSavers(a, first, b, second, true);
    }

    // Two saves started together: whichever takes its turn first is told "sent".
    void twoSaversStartedTogether_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("pyftpdlib") << Pyftpdlib;
        QTest::newRow("vsftpd") << Vsftpd;
        QTest::newRow("pure-ftpd") << PureFtpd;
    }
    void twoSaversStartedTogether()
    {
        QFETCH(Server, server);
        const QByteArray original = content(87000, 1), first = content(87000, 2), second = content(87000, 3);
        QVERIFY(writeFile(target(), original));
        QVERIFY(start(server, {}));
        if (m_pure)
            QVERIFY(m_pure->handOver());
        ControllerFileGuard::Result a, b;
        std::atomic<bool> go{false};
        std::thread p1([&] { while (!go) std::this_thread::yield(); a = save("p1.dat", first, original); });
        std::thread p2([&] { while (!go) std::this_thread::yield(); b = save("p2.dat", second, original); });
        go = true;
        p1.join();
        p2.join();
        checkTwoSavers(a, first, b, second, false);
    }

    // Another pendant's lock beside the file: a live one is waited for and refuses the save
    // with nothing sent (or ends at the operator's stop), one older than any save or one
    // never named is a dead pendant's and is taken over.  A lock whose owner file was asked
    // for just before the other pendant wrote it (its time refused, its size given) is still
    // that pendant's: it is waited for, not taken for a server that will not tell.
    void lockOfAnotherPendant_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("age");       // seconds; -1: a lock without its owner file
        QTest::addColumn<bool>("stop");     // the operator ends the wait
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<ftp::failure>("failure");
        const std::tuple<const char*, Server> servers[] = {
            {"pyftpdlib", Pyftpdlib}, {"vsftpd", Vsftpd}, {"pure-ftpd", PureFtpd}};
        for (const auto& [name, server] : servers) {
            QTest::addRow("%s, held now", name)
                << server << QStringList() << 0 << false << Outcome::Busy << ftp::failure::none;
            QTest::addRow("%s, held 2 h ago", name)
                << server << QStringList() << 7200 << false << Outcome::Sent << ftp::failure::none;
        }
        QTest::newRow("pyftpdlib, never named")
            << Pyftpdlib << QStringList() << -1 << false << Outcome::Sent << ftp::failure::none;
        QTest::newRow("pyftpdlib, held now, stopped while waiting")
            << Pyftpdlib << QStringList() << 0 << true << Outcome::NotSent << ftp::failure::stopped;
        QTest::newRow("pyftpdlib, held now, owner's time first asked as it is written")
            << Pyftpdlib << QStringList{"--answer", "MDTM=550:once"} << 0 << false << Outcome::Busy
            << ftp::failure::none;
    }
    void lockOfAnotherPendant()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, options);
        QFETCH(int, age);
        QFETCH(bool, stop);
        QFETCH(Outcome, outcome);
        QFETCH(ftp::failure, failure);
        const QByteArray original = content(87000, 1), mine = content(87000, 2);
        QVERIFY(writeFile(target(), original));
        QVERIFY(placeLock(qMax(age, 0), age >= 0));
        QVERIFY(start(server, options));
        if (m_pure)
            QVERIFY(m_pure->handOver());
        ControllerFileLock::Times times;
        times.waitMs = stop ? 120000 : 1500;
        times.pollMs = 100;
        // Ended once all its bytes are there, that is in the wait for the lock.
        const auto uploaded = [&] {
            const QString arriving = arrivingTemporary(folder(), "cfg.dat");
            return !arriving.isEmpty() && QFileInfo(arriving).size() == mine.size();
        };
        const ControllerFileGuard::Result r =
            save("p1.dat", mine, original, stop ? std::function<bool()>(uploaded) : std::function<bool()>(), times);
        QCOMPARE(int(r.outcome), int(outcome));
        QCOMPARE(int(r.failure), int(failure));
        QVERIFY(readFile(target()) == (outcome == Outcome::Sent ? mine : original));
        QTRY_COMPARE_WITH_TIMEOUT(leftovers(), QStringList(), 20000);
        // A live lock is the other pendant's: it stays, named as it was.
        const bool live = age == 0;
        QCOMPARE(lockLeftovers(), live ? QStringList{".cfg.dat.lock"} : QStringList());
        if (live)
            QCOMPARE(readFile(folder() + "/.cfg.dat.lock/owner"), QByteArray("another pendant\n"));
    }

    // Failed uploads leave the controller's file as it was and nothing beside it, with the
    // reason: a disk that fills up under the dotted temporary is no name refusal, a server
    // too slow to take the file is left on a new connection.
    void failedUploadLeavesNothing_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("minRate");
        QTest::addColumn<ftp::failure>("failure");
        QTest::newRow("552 after 20000 bytes of the dotted name")
            << Pyftpdlib << QStringList{"--answer", "STOR=552:dot:after=20000"} << 1024 << ftp::failure::storage;
        QTest::newRow("552 after 20000 bytes, any name")
            << Pyftpdlib << QStringList{"--answer", "STOR=552:after=20000"} << 1024 << ftp::failure::storage;
        QTest::newRow("452 at once") << Pyftpdlib << QStringList{"--answer", "STOR=452"} << 1024 << ftp::failure::storage;
        // The reason on the first line of two, "End" on the last: the first one tells.
        QTest::newRow("451 in two lines, no room on the first")
            << Pyftpdlib << QStringList{"--answer", "STOR=451:lines"} << 1024 << ftp::failure::storage;
        // An upload's grace holds a pacing server's 256 KiB at the minimum rate: a floor of
        // 32 KiB a second, far above these servers, keeps it to seconds.
        QTest::newRow("pyftpdlib receiving 500 B/s") << Pyftpdlib << QStringList{"--max-rate-in", "500"} << 32768
                                                     << ftp::failure::too_slow;
        QTest::newRow("pure-ftpd per-user upload 1 KB/s") << PureFtpd << QStringList{"-T", "1:1000"} << 32768
                                                          << ftp::failure::too_slow;
    }
    void failedUploadLeavesNothing()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, options);
        QFETCH(int, minRate);
        QFETCH(ftp::failure, failure);
        useSettings(1500, minRate);
        const QByteArray original = content(87000, 1), mine = content(87000, 2);
        QVERIFY(writeFile(target(), original));
        QVERIFY(start(server, options));
        if (m_pure)
            QVERIFY(m_pure->handOver());
        const ControllerFileGuard::Result r = save("p1.dat", mine, original);
        QCOMPARE(int(r.outcome), int(Outcome::NotSent));
        QCOMPARE(int(r.failure), int(failure));
        QVERIFY(readFile(target()) == original);
        // A server still taking in the cut-off bytes may create the name late: generous wait.
        QTRY_COMPARE_WITH_TIMEOUT(leftovers(), QStringList(), 20000);
        QCOMPARE(lockLeftovers(), QStringList());
    }

    // A link slower than the time-out's silence but above the minimum rate, one way or
    // both: the file gets through (the time-out is shortened, a 20 kB file).
    void slowLinkAboveTheMinimumRate_data()
    {
        QTest::addColumn<QStringList>("options");
        for (int rate : {3000, 6000, 12000}) {
            QTest::addRow("receiving %d B/s", rate) << QStringList{"--max-rate-in", QString::number(rate)};
            QTest::addRow("both ways %d B/s", rate) << QStringList{"--max-rate", QString::number(rate)};
        }
    }
    void slowLinkAboveTheMinimumRate()
    {
        QFETCH(QStringList, options);
        useSettings(2000, 1024);
        const QByteArray original = content(20000, 1), mine = content(20000, 2);
        QVERIFY(writeFile(target(), original));
        QVERIFY(start(Pyftpdlib, options));
        const ControllerFileGuard::Result r = save("p1.dat", mine, original);
        QVERIFY2(r.outcome == Outcome::Sent, qPrintable(QString("%1 %2").arg(int(r.outcome)).arg(int(r.failure))));
        QVERIFY(readFile(target()) == mine);
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(lockLeftovers(), QStringList());
    }

    // A removal takes its turn as a save does: with no lock it goes through, a dead pendant's
    // lock is taken over, a live one refuses it; on a server that refuses names beginning
    // with a dot the lock has the visible name (no wait for a lock it cannot make).  Nothing
    // is left beside the file but another pendant's live lock.
    void removeTakesItsTurn_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("age");       // seconds; -1: no lock
        QTest::addColumn<Outcome>("outcome");
        const std::tuple<const char*, QStringList> kinds[] = {{"pure-ftpd", {}}, {"pure-ftpd -x", {"-x"}}};
        for (const auto& [name, options] : kinds) {
            QTest::addRow("%s, no lock", name) << options << -1 << Outcome::Sent;
            QTest::addRow("%s, lock held 2 h ago", name) << options << 7200 << Outcome::Sent;
            QTest::addRow("%s, lock held now", name) << options << 0 << Outcome::Busy;
        }
    }
    void removeTakesItsTurn()
    {
        QFETCH(QStringList, options);
        QFETCH(int, age);
        QFETCH(Outcome, outcome);
        const bool dotsRefused = options.contains("-x");
        const QString lockName = dotsRefused ? "cfg.dat.lock" : ".cfg.dat.lock";
        const QByteArray original = content(4000, 1);
        QVERIFY(writeFile(target(), original));
        if (age >= 0)
            QVERIFY(placeLock(age, true, lockName));
        QVERIFY(start(PureFtpd, options));
        QVERIFY(m_pure->handOver());
        ftp::client c;
        QVERIFY(login(c));
        ControllerFileGuard guard(c, kRemote, kMaxBytes, u8(m_work + "/remove.check"));
        ControllerFileLock::Times times;
        times.waitMs = 3000;
        times.pollMs = 100;
        guard.setLockTimes(times);
        const ControllerFileGuard::Result r = guard.remove(original.toStdString());
        QVERIFY2(r.outcome == outcome, qPrintable(QString("%1/%2").arg(int(r.outcome)).arg(int(r.failure))));
        QCOMPARE(QFile::exists(target()), outcome != Outcome::Sent);
        if (outcome != Outcome::Sent)
            QVERIFY(readFile(target()) == original);
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(lockLeftovers(), age == 0 ? QStringList{lockName} : QStringList());
        if (age == 0)
            QCOMPARE(readFile(folder() + "/" + lockName + "/owner"), QByteArray("another pendant\n"));
    }

    // A pendant whose lock was taken over while it still saved (it outlived the bound) leaves
    // the new holder's lock alone, also when the new owner file has the same time and size
    // as its own.
    void lockTakenOverStays_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("pyftpdlib") << Pyftpdlib;
        QTest::newRow("pure-ftpd") << PureFtpd;
    }
    void lockTakenOverStays()
    {
        QFETCH(Server, server);
        QVERIFY(start(server, {}));
        ftp::client c;
        QVERIFY(login(c));
        const QString lock = folder() + "/.cfg.dat.lock";
        {
            ControllerFileLock mine(c, kRemote, u8(m_work + "/lock.owner"), ControllerFileLock::defaultTimes());
            QCOMPARE(int(mine.take(std::string())), int(ControllerFileLock::Taken::Held));
            QFile owner(lock + "/owner");
            const QByteArray own = readFile(owner.fileName());
            QVERIFY(!own.isEmpty() && own != "<missing>");
            QVERIFY(owner.open(QIODevice::ReadOnly));
            const QDateTime at = owner.fileTime(QFileDevice::FileModificationTime);
            owner.close();
            // The other pendant's name, as many bytes, in the same second.
            QByteArray theirs = own;
            theirs[0] = theirs[0] == 'a' ? 'b' : 'a';
            QVERIFY(writeFile(owner.fileName(), theirs));
            QVERIFY(owner.open(QIODevice::ReadOnly));
            QVERIFY(owner.setFileTime(at, QFileDevice::FileModificationTime));
            owner.close();
            if (m_pure)
                QVERIFY(m_pure->handOver());
            mine.release();
            QCOMPARE(readFile(lock + "/owner"), theirs);
        }
        QCOMPARE(lockLeftovers(), QStringList{".cfg.dat.lock"});
    }

    // A pendant dies (killed) or loses its link while it holds the lock, in the middle of its
    // check: its next save, by the same pendant, goes through at once and removes what the
    // cut-off save left; another pendant's
    // waits for the lease and is told what it waits for and for how long, on servers with
    // and without file times.  The holder runs in a child process: paused in its check (its
    // stop check, asked while the file comes) once its lock is named, then killed or cut off.
    void deadHolder_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("samePendant");
        for (const auto& [name, server, options] : leaseServers())
            for (Fault fault : {Killed, LinkCut})
                for (bool same : {true, false})
                    QTest::addRow("%s, holder %s, next save by %s", name, fault == Killed ? "killed" : "cut off",
                                  same ? "the same pendant" : "another")
                        << server << options << fault << same;
    }
    void deadHolder()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, options);
        QFETCH(Fault, fault);
        QFETCH(bool, samePendant);
        const QByteArray original = content(30000, 1), held = content(30000, 2), next = content(30000, 3);
        QVERIFY(startOver(server, options, original));
        const ControllerFileLock::Times times = leaseTimes();
        const QString owner = folder() + "/.cfg.dat.lock/owner";
        Holder holder = startHolder(samePendant, fault, times);
        QVERIFY(holder.pid > 0);
        QByteArray line;
        QVERIFY2(holder.read(line) && line == "locked", qPrintable("the holder never held the lock: " + line));
        if (fault == Killed) {
            ::kill(holder.pid, SIGKILL);
        } else {
            holder.tell("go");
            QVERIFY(holder.read(line));
            // Cut off before its rename: nothing sent, and its lock could not be removed.
            QCOMPARE(line.split(' ').value(0).toInt(), int(Outcome::NotChecked));
        }
        QVERIFY(QFile::exists(owner));
        QVERIFY(readFile(target()) == original);
        Outcome outcome = Outcome::NotSent;
        qint64 waited = -1;
        QList<int> reports;
        if (samePendant && fault == LinkCut) {
            holder.tell(QByteArray::number(m_port));
            QVERIFY(holder.read(line));
            const QList<QByteArray> words = line.split(' ');
            QCOMPARE(words.size(), 2);
            outcome = Outcome(words[0].toInt());
            waited = words[1].toLongLong();
        } else {
            holder.reap();
            QElapsedTimer t;
            t.start();
            const ControllerFileGuard::Result r =
                save("pendant.dat", next, original, {}, times, [&](int secondsLeft) { reports << secondsLeft; });
            waited = t.elapsed();
            outcome = r.outcome;
        }
        QCOMPARE(int(outcome), int(Outcome::Sent));
        QVERIFY(readFile(target()) == next);
        QCOMPARE(lockLeftovers(), QStringList());
        // The holder's cut-off temporary is removed by its own pendant's next save only.
        QCOMPARE(leftovers().isEmpty(), samePendant);
        if (samePendant) {
            // At once: no lease waited for.
            QVERIFY2(waited < times.leaseMs, qPrintable(QString::number(waited)));
            QVERIFY(reports.isEmpty());
        } else {
            QVERIFY2(waited >= times.leaseMs && waited < times.waitMs, qPrintable(QString::number(waited)));
            // Told while it waited, for no longer than the wait may last, and done with.
            QVERIFY(reports.size() >= 2);
            QVERIFY(reports.first() <= times.waitMs / 1000 + 1 && reports.first() > 0);
            QCOMPARE(reports.last(), -1);
        }
    }

    // A live holder whose check outlasts the lease (a slow link) keeps its lock by renewing
    // it: another pendant's save waits and is refused with nothing sent, and the holder's
    // save then goes through.
    void liveHolderOutlastsTheLease_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("options");
        for (const auto& [name, server, options] : leaseServers())
            QTest::newRow(name) << server << options;
    }
    void liveHolderOutlastsTheLease()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, options);
        const QByteArray original = content(30000, 1), held = content(30000, 2), mine = content(30000, 3);
        QVERIFY(startOver(server, options, original));
        ControllerFileLock::Times times = leaseTimes();
        Holder holder = startHolder(false, Alive, times);
        QVERIFY(holder.pid > 0);
        QByteArray line;
        QVERIFY2(holder.read(line) && line == "locked", qPrintable("the holder never held the lock: " + line));
        times.waitMs = 3 * times.leaseMs;
        const ControllerFileGuard::Result r = save("p2.dat", mine, original, {}, times);
        QCOMPARE(int(r.outcome), int(Outcome::Busy));
        QVERIFY(readFile(target()) == original);
        holder.tell("go");
        QVERIFY(holder.read(line));
        QCOMPARE(line.split(' ').value(0).toInt(), int(Outcome::Sent));
        QVERIFY(readFile(target()) == held);
        QCOMPARE(lockLeftovers(), QStringList());
    }

    // Two pendants find one dead lock (not renewed) at once: one takes it over and sends, the
    // other takes its turn after it and is told that the file changed.
    void twoFindOneDeadLock_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("options");
        for (const auto& [name, server, options] : leaseServers())
            QTest::newRow(name) << server << options;
    }
    void twoFindOneDeadLock()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, options);
        const QByteArray original = content(30000, 1), first = content(30000, 2), second = content(30000, 3);
        QVERIFY(placeLock(0));
        QVERIFY(startOver(server, options, original));
        ControllerFileGuard::Result a, b;
        std::atomic<bool> go{false};
        const ControllerFileLock::Times times = leaseTimes();
        std::thread p1([&] { while (!go) std::this_thread::yield(); a = save("p1.dat", first, original, {}, times); });
        std::thread p2([&] { while (!go) std::this_thread::yield(); b = save("p2.dat", second, original, {}, times); });
        go = true;
        p1.join();
        p2.join();
        checkTwoSavers(a, first, b, second, false);
    }

    // A server that allows one session per account (the lease cannot renew beside the save):
    // the save names itself on its own session and goes through.
    void oneSessionPerAccount_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("vsftpd, one session an address") << Vsftpd << QStringList{"max_per_ip=1"};
        QTest::newRow("pure-ftpd, one session an address") << PureFtpd << QStringList{"-C", "1"};
    }
    void oneSessionPerAccount()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, options);
        const QByteArray original = content(30000, 1), mine = content(30000, 2);
        QVERIFY(startOver(server, options, original));
        const QString local = m_work + "/p1.dat";
        QVERIFY(writeFile(local, mine));
        // Logged in once the server has let go of the session that saw it start.
        ftp::client c;
        bool in = false;
        QTRY_VERIFY_WITH_TIMEOUT(in || (in = login(c)), 20000);
        ControllerFileGuard guard(c, kRemote, kMaxBytes, u8(local + ".check"));
        guard.setLockTimes(leaseTimes());
        const ControllerFileGuard::Result r = guard.replace(u8(local), original.toStdString());
        QVERIFY2(r.outcome == Outcome::Sent, qPrintable(QString("%1/%2").arg(int(r.outcome)).arg(int(r.failure))));
        QVERIFY(readFile(target()) == mine);
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(lockLeftovers(), QStringList());
    }

    // A lock whose removal met a 421 (the server ending the session) to the read of its
    // owner file: not taken for one without an owner; it is removed at this program's next
    // save to the same server, of whichever file.
    void ownerReadAnswered421()
    {
        QVERIFY(start(Pyftpdlib, {"--answer", "RETR=421:once"}));
        ftp::client c;
        QVERIFY(login(c));
        const QString lock = folder() + "/.cfg.dat.lock";
        // Not renewed meanwhile: the removal's read is the first.
        ControllerFileLock::Times times = leaseTimes();
        times.renewMs = 60000;
        times.leaseMs = 120000;
        {
            ControllerFileLock mine(c, kRemote, u8(m_work + "/lock.owner"), times);
            QCOMPARE(int(mine.take(std::string())), int(ControllerFileLock::Taken::Held));
            mine.release();
        }
        QVERIFY(QFileInfo::exists(lock + "/owner"));
        ControllerFileLock other(c, "TecParameter/other.dat", u8(m_work + "/other.owner"), times);
        QCOMPARE(int(other.take(std::string())), int(ControllerFileLock::Taken::Held));
        QVERIFY(!QFileInfo::exists(lock));
        other.release();
        QCOMPARE(lockLeftovers(), QStringList());
    }

    // The operator ends a save while its bytes are on their way: the controller's file is as
    // it was, and the cut-off temporary is removed.
    void stoppedUploadLeavesTheFile()
    {
        const QByteArray original = content(87000, 1), mine = content(87000, 2);
        QVERIFY(writeFile(target(), original));
        QVERIFY(start(Pyftpdlib, {"--max-rate-in", "10000"}));
        std::atomic<bool> stop{false};
        ControllerFileGuard::Result r;
        std::thread p1([&] { r = save("p1.dat", mine, original, [&] { return stop.load(); }); });
        QElapsedTimer t;
        t.start();
        while (arrivingTemporary(folder(), "cfg.dat").isEmpty() && t.elapsed() < 30000)
            QThread::msleep(2);
        stop = true;
        p1.join();
        QCOMPARE(int(r.outcome), int(Outcome::NotSent));
        QCOMPARE(int(r.failure), int(ftp::failure::stopped));
        QVERIFY(readFile(target()) == original);
        QTRY_COMPARE_WITH_TIMEOUT(leftovers(), QStringList(), 20000);
        QCOMPARE(lockLeftovers(), QStringList());
    }
};

// The holder of startHolder(), in a program of its own.
int runHolder(const QString& how)
{
    const QStringList w = how.split(' ');
    if (w.size() != 9)
        return 2;
    const Fault fault = Fault(w[0].toInt());
    const int to = w[1].toInt(), from = w[2].toInt();
    const std::string user = w[4].toStdString();
    const QString owner = w[5] + "/.cfg.dat.lock/owner", work = w[6];
    ControllerFileLock::Times times = leaseTimes();
    times.leaseMs = w[7].toInt();
    times.renewMs = w[8].toInt();
    ftp::client_settings settings;
    settings.loopbackOnly = true;
    ftp::set_client_settings(settings);
    const QByteArray original = content(30000, 1), held = content(30000, 2), next = content(30000, 3);
    Link link(w[3].toInt());
    bool paused = false;
    const auto pauseInCheck = [&] {
        if (!paused && QFile::exists(owner)) {
            paused = true;
            writeLine(from, "locked");
            QByteArray go;
            readLine(to, go, 120000);
            if (fault == LinkCut)
                link.cut();
        }
        return false;
    };
    const ControllerFileGuard::Result r =
        saveAs(link.port(), user, work + "/pendant.dat", held, original, pauseInCheck, times);
    writeLine(from, QByteArray::number(int(r.outcome)) + " " + QByteArray::number(int(r.failure)));
    QByteArray port;
    if (!readLine(to, port, 120000))
        return 0;
    QElapsedTimer t;
    t.start();
    const ControllerFileGuard::Result again =
        saveAs(port.toInt(), user, work + "/pendant.dat", next, original, {}, times);
    writeLine(from, QByteArray::number(int(again.outcome)) + " " + QByteArray::number(t.elapsed()));
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString holder = qEnvironmentVariable("TEST_LEASE_HOLDER");
    if (!holder.isEmpty())
        return runHolder(holder);
    TestControllerFileGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    pendara::test::ChosenFunctions chosen(TestControllerFileGuard::staticMetaObject, argc, argv);
    return QTest::qExec(&test, chosen.argc(), chosen.argv());
}
#include "tst_ControllerFileGuard.moc"
