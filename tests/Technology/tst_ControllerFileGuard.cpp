// The guard of both plug-ins' saves against real FTP servers on 127.0.0.1: two pendants
// saving one file at once are each told what the controller holds, a failed upload leaves
// nothing beside the file, a slow link that keeps up the minimum rate gets its file through,
// and a stopped upload leaves the file as it was.

#include <ControllerFileGuard.h>
#include <FtpTestServer.h>
#include <UploadTemporaries.h>

#include <TarvixUtil/Ftp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <tuple>
#include <memory>
#include <thread>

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
using Outcome = ControllerFileGuard::Outcome;
} // namespace

Q_DECLARE_METATYPE(Server)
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
                                     std::function<bool()> stop = {})
    {
        const QString local = m_work + "/" + name;
        if (!writeFile(local, bytes))
            return {};
        ftp::client c;
        if (!login(c))
            return {};
        c.set_stop_check(std::move(stop));
        ControllerFileGuard guard(c, kRemote, kMaxBytes, u8(local + ".check"));
        return guard.replace(u8(local), read.toStdString());
    }

    // Two saves of one file at once.  FTP has no conditional rename, so when both pendants
    // renamed, the one that renamed first may be told "sent" and then be replaced; which one
    // ends first is the machine's business.  What holds whatever the order: the file is one of
    // the two, a pendant told that its file is not in force is right, a pendant told "sent"
    // is right whenever the other one renamed nothing, and nothing is left beside the file.
    void checkTwoSavers(const ControllerFileGuard::Result& a, const QByteArray& first,
                        const ControllerFileGuard::Result& b, const QByteArray& second)
    {
        const QByteArray held = readFile(target());
        QVERIFY(held == first || held == second);
        const auto renamed = [](const ControllerFileGuard::Result& r) {
            return r.outcome == Outcome::Sent || r.outcome == Outcome::Overtaken || r.outcome == Outcome::Unknown;
        };
        for (const auto& [r, own, other] : {std::tuple{a, first, b}, std::tuple{b, second, a}}) {
            const QString told = QString("%1 %2").arg(int(r.outcome)).arg(int(r.failure));
            if (r.outcome == Outcome::Changed || r.outcome == Outcome::Overtaken)
                QVERIFY2(held != own, qPrintable(told));
            if (r.outcome == Outcome::Sent && !renamed(other))
                QVERIFY2(held == own, qPrintable(told));
        }
        QVERIFY2(renamed(a) || renamed(b), "neither save went");
        QCOMPARE(leftovers(), QStringList());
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
    // bytes are on their way.  Each is told what the controller holds (as far as FTP can
    // tell, see checkTwoSavers), and nothing is left beside the file.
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
        // The second pendant saves once a third of the first one's bytes are there (about a
        // second after it began).
        QElapsedTimer t;
        t.start();
        const auto third = [&] {
            const QString arriving = arrivingTemporary(folder(), "cfg.dat");
            return !arriving.isEmpty() && QFileInfo(arriving).size() >= first.size() / 3;
        };
        while (!third() && t.elapsed() < 60000)
            QThread::msleep(2);
        std::thread p2([&] { b = save("p2.dat", second, original); });
        p1.join();
        p2.join();
        checkTwoSavers(a, first, b, second);
    }

    // Two saves started together, in whatever order they end.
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
        checkTwoSavers(a, first, b, second);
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
        QTest::newRow("pyftpdlib receiving 500 B/s") << Pyftpdlib << QStringList{"--max-rate-in", "500"} << 4096
                                                     << ftp::failure::too_slow;
        QTest::newRow("pure-ftpd per-user upload 1 KB/s") << PureFtpd << QStringList{"-T", "1:1000"} << 4096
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
    }
};

QTEST_GUILESS_MAIN(TestControllerFileGuard)
#include "tst_ControllerFileGuard.moc"
