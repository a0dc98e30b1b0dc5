// The pendant software synchronisation end to end: the simulated controller's file store
// served by a real FTP server on loopback, the package downloaded, verified against the
// controller's package list, unpacked and tagged in the test's sandbox.

#include "Proxy/SyncTPVersion.h"
#include "ProxyTestSupport.h"
#include "QuitSignals.h"

#include <FtpTestServer.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/FtpStore.h>
#include <Simulator/Sim.h>
#include <TarvixUtil/Ftp.h>

#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// Used for the server's account and, through the environment, for the client. The log files are
// searched for the same text afterwards.
const char *kPassword = "ftp-Pw-73";

// The two parts are simply joined, so path has to begin with a slash.
QString sandboxPath(const QString &path)
{
    return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + path;
}

// A file that cannot be opened reads as empty. The comparisons with an expected content therefore
// fail for a missing file as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every text the run left in the sandbox's log files.
QByteArray allLogText()
{
    QByteArray text;
    QDirIterator it(sandboxPath(QStringLiteral("/log")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        text += readAll(it.next());
    return text;
}

// What one run sent, in order.
struct Run {
    // Stands until synchronize() has returned, so a run that never finished cannot pass for a
    // success, which is 0.
    int code = -100;
    QStringList steps;
    QList<int> progress;
    QStringList status;
    // A list and not a single flag, so that a result sent twice would show.
    QList<bool> results;
};

} // namespace

// init() gives each row a fresh file store, server and SyncTPVersion. A test then changes the
// store, the simulator or the environment, calls run(), and compares the recorded signals and the
// files left in the sandbox.
class TestSyncTPVersion : public QObject
{
    Q_OBJECT

    std::unique_ptr<FtpTestServer> m_server;
    std::unique_ptr<SyncTPVersion> m_sync;

    // Assigning m_server ends the server that ran before, so a test can call this again with other
    // options. The client is pointed at the new server each time, because the port may differ.
    bool startServer(const QStringList &options = {})
    {
        m_server = std::make_unique<FtpTestServer>();
        if (!m_server->start(sim::ftp::storeRoot(), QStringLiteral("robot"), QString::fromLatin1(kPassword), options)) {
            qWarning("%s", qPrintable(m_server->error()));
            return false;
        }
        // The present settings are read and only three of them changed. The port map leads the
        // controller's FTP port to the test server's, and loopbackOnly keeps the client on this
        // machine.
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap = {{SyncTPVersion::kControllerFtpPort, m_server->port()}};
        settings.timeoutMs = 3000;
        settings.loopbackOnly = true;
        ftp::set_client_settings(settings);
        return true;
    }

    // Performs one synchronisation and records its signals. onStep is called while synchronize()
    // is still running, which lets a test kill the server, raise a signal or start a second run at
    // a chosen step.
    Run run(const std::function<void(const QString &)> &onStep = {})
    {
        Run r;
        // Receiver of the four connections. It is declared after r and so destroyed first, which
        // ends the connections before the record they write to goes away.
        QObject context;
        connect(m_sync.get(), &SyncTPVersion::sigSendSyncStep, &context, [&](QString msg) {
            r.steps << msg;
            if (onStep)
                onStep(msg);
        });
        connect(m_sync.get(), &SyncTPVersion::sigSendSyncProgress, &context, [&](int p) { r.progress << p; });
        connect(m_sync.get(), &SyncTPVersion::sigSendSyncStatus, &context, [&](QString msg) { r.status << msg; });
        connect(m_sync.get(), &SyncTPVersion::sigSendSyncResult, &context, [&](bool ok) { r.results << ok; });
        r.code = m_sync->synchronize();
        // The signals are queued from the worker: the last ones may still be on their way.
        if (!QTest::qWaitFor([&r] { return !r.results.isEmpty(); }, 10000))
            qWarning("no result arrived");
        return r;
    }

    // A package large enough to be in flight for seconds, from a server that sends 256 KiB/s.
    bool publishSlowPackage(int bytes)
    {
        // The bytes vary, so that packing does not make the file small. The product wraps around
        // in 32 bits, which is well defined for unsigned numbers. At 262144 bytes a second, 3 MiB
        // take about 12 s and 8 MiB about 32 s.
        QByteArray big(bytes, Qt::Uninitialized);
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((quint32(i) * 2654435761u) >> 13);
        if (!sim::ftp::publishPackage(sim::ftp::packageName("2.7.0"),
                                      sim::ftp::buildPackage({{"Pendara/TeachPadVersion.ini",
                                                               "[TeachPadVersion]\nVersion=TP_V2.7.0\n", {}},
                                                              {"Pendara/bin/Pendara", big, {}}})))
            return false;
        // Replaces the server from init(), which has no rate limit.
        return startServer({QStringLiteral("--max-rate"), QStringLiteral("262144")});
    }

    // With the default version the package has the very name the controller's required version
    // leads to, so it takes the place of the seeded one and is the one chosen.
    static void publish(const std::vector<sim::ftp::PackageEntry> &entries, const std::string &version = "2.7.0")
    {
        QVERIFY(sim::ftp::publishPackage(sim::ftp::packageName(version), sim::ftp::buildPackage(entries)));
    }

private slots:
    void initTestCase()
    {
        startTestLog();
        qputenv("PENDARA_FTP_PASSWORD", kPassword);
        qputenv("PENDARA_FTP_TIMEOUT_MS", "3000");
        sim::Config config = sim::defaultConfig();
        config.state.link = 2;
        // Has to equal the version part of the package's file name, as in TP_SW_2.7.0.zip.
        config.state.requiredPendantVersion = "2.7.0";
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
    }

    void init()
    {
        sim::reset();
        // The store is refilled before the server starts on it, so nothing a former row removed or
        // damaged is served again.
        QVERIFY(sim::ftp::reseed());
        QVERIFY(sim::ftp::exists(QStringLiteral("Pendara/TP_SW_2.7.0.zip")));
        QVERIFY(startServer());
        m_sync = std::make_unique<SyncTPVersion>();
        // The wrong password row and the time limit test change these variables, so each row
        // starts with them put back.
        qputenv("PENDARA_FTP_PASSWORD", kPassword);
        qunsetenv("PENDARA_SYNC_TIMEOUT_MS");
    }

    void cleanup()
    {
        // The synchronisation goes first, while its server still exists. The client settings go
        // last, so that the port map does not outlive the server it points to.
        m_sync.reset();
        m_server.reset();
        ftp::reset_client_settings();
    }

    void successfulRunUnpacksAndTags()
    {
        // Removed beforehand, so that the tag found after the run can only come from this run.
        QFile::remove(SyncTPVersion::tagFile());
        const Run r = run();
        QCOMPARE(r.code, 0);
        // Both lists are compared whole, so a missing, repeated or swapped entry fails. There are
        // eight steps but seven progress values.
        QCOMPARE(r.progress, (QList<int>{10, 20, 30, 35, 60, 95, 100}));
        QCOMPARE(r.steps, (QStringList{"检查系统状态", "清理示教器残留同步文件", "检查示教器内存",
                                       "统计控制器中示教器升级包信息", "查找匹配的示教器升级包", "下载示教器升级包",
                                       "解压示教器升级包", "创建示教器同步标识文件"}));
        QCOMPARE(r.status, QStringList{"示教器同步成功，请重启示教器以生效"});
        QCOMPARE(r.results, QList<bool>{true});
        QCOMPARE(readAll(SyncTPVersion::tagFile()), QByteArray("true"));
        // The name is appended directly: upgradeFolder() ends with a slash.
        QCOMPARE(readAll(SyncTPVersion::upgradeFolder() + "Pendara/TeachPadVersion.ini"),
                 QByteArray("[TeachPadVersion]\nVersion=TP_V2.7.0\n"));
        QVERIFY(!QFileInfo::exists(sandboxPath("/home/vyx/vyxdata/upgrade.partial")));
        // Only the flush is run. The restart is left to the user, as the status text asks.
        QVERIFY(sim::osCommands() == std::vector<std::string>{"sync"});
        QVERIFY(sim::checkCalls().size() == 1 && sim::checkCalls().front().mask == 0x1210);
        // The FTP password is a setting: it never reaches a log.
        QVERIFY(!allLogText().contains(kPassword));
    }

    void failedRunsEndWithTheirCode_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("tagKept");
        // The state is checked before the leftovers are cleared, so only this refusal keeps the
        // former tag. In the other rows the clearing step has already removed it when the run
        // fails.
        QTest::newRow("state refused") << "state" << 1 << true;
        QTest::newRow("one KiB short of space") << "space" << 3 << false;
        // An empty store and a rejected login end alike with 4: in both cases no package could be
        // listed.
        QTest::newRow("no package offered") << "empty" << 4 << false;
        QTest::newRow("wrong FTP password") << "password" << 4 << false;
        QTest::newRow("no package of the version") << "version" << 7 << false;
        QTest::newRow("package not in the package list") << "unlisted" << 5 << false;
        QTest::newRow("truncated package") << "truncated" << 5 << false;
        QTest::newRow("one byte changed") << "changed" << 5 << false;
        QTest::newRow("entry leaving the folder") << "dotdot" << 9 << false;
        QTest::newRow("absolute entry") << "absolute" << 9 << false;
        QTest::newRow("link entry") << "link" << 9 << false;
        QTest::newRow("not a zip archive") << "garbage" << 9 << false;
    }

    void failedRunsEndWithTheirCode()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        // The first run leaves a valid package and tag, so that the second one shows what a
        // failure does to them. The fault is put in between the two.
        QFETCH(bool, tagKept);
        // A run before left a complete package and its tag.
        QCOMPARE(run().code, 0);
        QVERIFY(QFileInfo::exists(SyncTPVersion::tagFile()));

        const QString package = QStringLiteral("Pendara/TP_SW_2.7.0.zip");
        const QByteArray good = sim::ftp::readFile(package);
        if (fault == "state") {
            sim::update([](sim::State &s) { s.checks[0x1210] = false; });
        } else if (fault == "space") {
            // 81919 KiB against the 81920 KiB that exactLimitOfFreeSpacePasses() shows to be
            // enough.
            m_sync->setFreeSpaceProbe([](const QString &) { return qint64(81919) * 1024; });
        } else if (fault == "empty") {
            QVERIFY(sim::ftp::removeFile(package));
        } else if (fault == "password") {
            qputenv("PENDARA_FTP_PASSWORD", "not-it");
        } else if (fault == "version") {
            // The version is compared as text: "V2.7.0" does not equal the "2.7.0" taken from the
            // package's name, which gives code 7.
            sim::update([](sim::State &s) { s.requiredPendantVersion = "V2.7.0"; });
        } else if (fault == "unlisted") {
            QVERIFY(sim::ftp::removePackageListEntry(QStringLiteral("TP_SW_2.7.0.zip")));
        } else if (fault == "truncated") {
            // writeFile() replaces the package but leaves the package list as it was, so the check
            // against the list fails with 5. The rows further down use publishPackage(), whose
            // packages pass that check and fail only when unpacked, with 9.
            QVERIFY(sim::ftp::writeFile(package, good.left(good.size() / 2)));
        } else if (fault == "changed") {
            QByteArray changed = good;
            // Flipping one bit always changes the byte and keeps the length, so the size still
            // fits and only the checksum can tell.
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x20);
            QVERIFY(sim::ftp::writeFile(package, changed));
        } else if (fault == "dotdot") {
            // The harmless entry comes first. It may already be unpacked when the second one is
            // refused, and the upgrade folder must still be empty at the end.
            publish({{"Pendara/ok.txt", "fine\n", {}}, {"../escaped.txt", "outside\n", {}}});
        } else if (fault == "absolute") {
            publish({{"Pendara/ok.txt", "fine\n", {}}, {"/tmp/escaped.txt", "outside\n", {}}});
        } else if (fault == "link") {
            // The third field is a link's target; this one points upwards, out of the upgrade
            // folder.
            publish({{"Pendara/ok.txt", "fine\n", {}}, {"Pendara/up", {}, "../../../vyxcfg"}});
        } else if (fault == "garbage") {
            // Listed with its proper size and sum, so the run gets as far as unpacking before it
            // finds no archive.
            QVERIFY(sim::ftp::publishPackage(QStringLiteral("TP_SW_2.7.0.zip"), QByteArray(4096, 'x')));
        }

        const Run r = run();
        QCOMPARE(r.code, code);
        QCOMPARE(r.results, QList<bool>{false});
        QCOMPARE(r.status.size(), 1);
        QCOMPARE(QFileInfo::exists(SyncTPVersion::tagFile()), tagKept);
        // No progress for the failed step, none at all past it.
        QVERIFY(!r.progress.contains(100));
        // Nothing was written outside the upgrade folder, and no half package lies in it.
        QVERIFY(!QFileInfo::exists(sandboxPath("/home/vyx/vyxdata/escaped.txt")));
        QVERIFY(!QFileInfo::exists(sandboxPath("/home/vyx/escaped.txt")));
        QVERIFY(!QFileInfo::exists(sandboxPath("/tmp/escaped.txt")));
        QVERIFY(!QFileInfo::exists(sandboxPath("/home/vyx/vyxdata/upgrade.partial")));
        // When the state is refused, the package unpacked by the first run is still there, so the
        // folder is only expected to be empty in the other rows.
        if (!tagKept)
            QVERIFY(QDir(SyncTPVersion::upgradeFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void exactLimitOfFreeSpacePasses()
    {
        // 81920 * 1024 = 83886080 bytes. The limit itself is accepted; one KiB less is the failing
        // row above.
        m_sync->setFreeSpaceProbe([](const QString &) { return qint64(81920) * 1024; });
        QCOMPARE(run().code, 0);
    }

    void serverVanishingMidDownloadFailsTheDownload()
    {
        QVERIFY(publishSlowPackage(3 * 1024 * 1024));
        // Fetched after publishSlowPackage(), which has replaced the server object.
        FtpTestServer *server = m_server.get();
        // The kill comes 1.5 s into a download of about 12 s, so it hits the transfer and not the
        // steps around it.
        const Run r = run([server](const QString &step) {
            if (step == QStringLiteral("下载示教器升级包"))
                QTimer::singleShot(1500, [server] { server->kill(); });
        });
        QCOMPARE(r.code, 8);
        QVERIFY(!QFileInfo::exists(SyncTPVersion::packageFile()));
        QVERIFY(!QFileInfo::exists(SyncTPVersion::tagFile()));
    }

    void controllerThatStopsAnsweringEndsTheRunAtItsLimit()
    {
        // Far below the FTP time-out of 3000 ms, so the run's own limit has passed by the time the
        // first request gives up. The code is then 6 and not the 4 of a failed listing.
        qputenv("PENDARA_SYNC_TIMEOUT_MS", "500");
        m_server->pause();
        QElapsedTimer timer;
        timer.start();
        const Run r = run();
        // Resumed before the comparisons, since a failing one would leave the function with the
        // server still paused.
        m_server->resume();
        QCOMPARE(r.code, 6);
        QCOMPARE(r.status, QStringList{"同步示教器超时"});
        // One FTP time-out (3 s) at most after the limit; generous for loaded machines.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    }

    // SIGTERM in the middle of the download, through the program's own way from the signal to
    // the application's quit: the run stops at once, leaves no package, no half file and no
    // tag, and the call returns within seconds, not when the 8 MiB at 256 KiB/s are in.
    void terminationStopsTheRunAtItsNextStep()
    {
        QVERIFY(publishSlowPackage(8 * 1024 * 1024));
        QFile::remove(SyncTPVersion::tagFile());
        QObject context;
        quitOnTerminationSignals(&context, [] { QCoreApplication::quit(); });
        QElapsedTimer timer;
        timer.start();
        // Stays -1 if the download step never came and no signal was raised, which the first check
        // after the run reports.
        qint64 signalled = -1;
        const Run r = run([&](const QString &step) {
            if (step == QStringLiteral("下载示教器升级包")) {
                // Raised from the event loop one second after the step, when the download is under
                // way. The lambda refers to locals of the test, which outlive the run.
                QTimer::singleShot(1000, [&] {
                    signalled = timer.elapsed();
                    ::raise(SIGTERM);
                });
            }
        });
        const qint64 ended = timer.elapsed();
        // The application's quit ends every local event loop until the next exec(): give the
        // rest of the suite its loops back.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();

        QVERIFY(signalled >= 0);
        QCOMPARE(r.code, int(SyncTPVersion::Stopped));
        QCOMPARE(r.status, QStringList{"示教器同步已中止"});
        // Waiting for the whole package would take about 32 s, so 5 s separates a stopped run from
        // one that finished its download.
        QVERIFY2(ended - signalled < 5000, qPrintable(QString::number(ended - signalled)));
        QVERIFY(!QFileInfo::exists(SyncTPVersion::packageFile()));
        QVERIFY(!QFileInfo::exists(SyncTPVersion::tagFile()));
        QVERIFY(!QFileInfo::exists(sandboxPath("/home/vyx/vyxdata/upgrade.partial")));
        // Nothing half-received beside the package's place either.
        const QStringList left = QDir(QFileInfo(SyncTPVersion::packageFile()).path())
                                     .entryList({QStringLiteral("TeachPandent*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }

    void secondRunWhileOneRunsIsRefused()
    {
        // Starts at 0 so that a nested call that never happened cannot look like the refusal, -1.
        int nested = 0;
        const Run r = run([&](const QString &step) {
            // Called while the outer synchronize() is still on the stack. The second call has to
            // return at once and leave the first run to end normally with 0.
            if (step == QStringLiteral("检查系统状态"))
                nested = m_sync->synchronize();
        });
        QCOMPARE(nested, -1);
        QCOMPARE(r.code, 0);
    }

    void packageNamesAndMatching_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("taken");
        // The version is the text between "_SW_" and ".zip". A name without both marks gives an
        // empty version and is not put on the list.
        const QStringList listed{"a_SW_1.2.3.zip", "b_SW_1.2.4.zip", "readme.txt"};
        QTest::newRow("the version's package") << listed << "1.2.3" << "a_SW_1.2.3.zip";
        // Two packages carry version 1.2.3, and the later one in the list is taken.
        QTest::newRow("the last match wins") << (listed + QStringList{"c_SW_1.2.3.zip"}) << "1.2.3" << "c_SW_1.2.3.zip";
        QTest::newRow("a prefix letter does not match") << QStringList{"x_SW_1.2.3.zip"} << "V1.2.3" << "";
        QTest::newRow("names without the marks") << QStringList{"a_1.2.3.zip", "b_SW_1.2.3.tar"} << "1.2.3" << "";
    }

    void packageNamesAndMatching()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, required);
        QFETCH(QString, taken);
        QList<PackageInfo> list;
        // Builds the list from plain names, so the reading of the version and the choice of the
        // package are tested together without a server.
        for (const QString &name : names) {
            const QString version = SyncTPVersion::packageVersionFromName(name);
            if (!version.isEmpty())
                list.append({name, version});
        }
        QCOMPARE(SyncTPVersion::findMatchingPackage(list, required), taken);
    }

    void packageListEntries_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // A SHA-256 sum is 32 bytes, written as 64 hex digits; both cases of the letters are
        // accepted.
        const QByteArray sum(64, 'a');
        QTest::newRow("complete") << QByteArray("[P.zip]\nsize=10\nsha256=" + sum + "\n") << true;
        QTest::newRow("upper-case sum") << QByteArray("[P.zip]\nsize=10\nsha256=" + sum.toUpper() + "\n") << true;
        // The section has to carry the asked package's name, here P.zip. An entry for another
        // package does not count, however complete it is.
        QTest::newRow("other package") << QByteArray("[Q.zip]\nsize=10\nsha256=" + sum + "\n") << false;
        QTest::newRow("no size") << QByteArray("[P.zip]\nsha256=" + sum + "\n") << false;
        QTest::newRow("short sum") << QByteArray("[P.zip]\nsize=10\nsha256=abc\n") << false;
        QTest::newRow("not hex") << QByteArray("[P.zip]\nsize=10\nsha256=" + QByteArray(64, 'z') + "\n") << false;
        // A size below zero makes the entry invalid even though the number itself can be read.
        QTest::newRow("negative size") << QByteArray("[P.zip]\nsize=-1\nsha256=" + sum + "\n") << false;
    }

    void packageListEntries()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(SyncTPVersion::packageCheckFromList(text, QStringLiteral("P.zip")).isValid(), valid);
    }

    void tagFileIsWrittenWhole()
    {
        const QString path = sandboxPath("/home/vyx/vyxcfg/tagtest");
        QCOMPARE(SyncTPVersion::writeSyncTag(path), 0);
        // Exactly four characters, without a line feed.
        QCOMPARE(readAll(path), QByteArray("true"));
        // A folder in the tag's place cannot be replaced: reported, nothing left beside it.
        QDir().mkpath(path + "dir");
        QCOMPARE(SyncTPVersion::writeSyncTag(path + "dir"), -1);
        // Counts files only, so the folder tagtestdir itself does not match; what would match is a
        // temporary file left by the failed write.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({"tagtestdir*"}, QDir::Files).size(), 0);
    }
};

QTEST_MAIN(TestSyncTPVersion)
#include "tst_SyncTPVersion.moc"
