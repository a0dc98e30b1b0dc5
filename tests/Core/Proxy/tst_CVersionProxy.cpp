// The version page's proxy against the simulated controller: the version entries, the
// reading's time limit, the developer switch, and the restart and synchronisation rights,
// with the pendant commands recorded by the device stand-in, never run.

#include "Proxy/CVersionProxy.h"
#include "ProxyTestSupport.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Context.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IUser.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

// Most tests share one proxy, created after the context is up. The simulator is reset before each
// row, so a test has to set the user mode and the answers it depends on itself. Tests that need
// untouched proxy state or their own time limit create a local CVersionProxy.
class TestCVersionProxy : public QObject
{
    Q_OBJECT

    std::unique_ptr<CVersionProxy> m_version;

    // Position of the first recorded call with this name whose arguments contain args, or -1.
    // Empty args accept any arguments. Two positions can be compared to prove an order, as
    // restartNeedsItsMode() does.
    static int indexOfCall(const std::string &name, const std::string &args = {})
    {
        const std::vector<sim::Call> calls = sim::calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name == name && (args.empty() || calls[i].args.find(args) != std::string::npos))
                return int(i);
        return -1;
    }
    // The data rows below give the values: 1 customer, 2 editor, 3 administrator, 4 factory.
    static void setMode(int mode) { sim::update([mode](sim::State &s) { s.userMode = mode; }); }

private slots:
    void initTestCase()
    {
        startTestLog();
        sim::Config config = sim::defaultConfig();
        // Belongs to the configured state, so it has to be set before configure() and
        // InitContext().
        config.state.link = 2;
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
        m_version = std::make_unique<CVersionProxy>();
        QCOMPARE(m_version->titleName(), QStringLiteral("版本信息"));
        QCOMPARE(m_version->getArea(), QStringLiteral("InfoArea"));
        QCOMPARE(m_version->getQml(), QStringLiteral("qrc:/Qml/VersionInfo.qml"));
    }

    // Runs before each row. The variable is removed so that the short limit of
    // aReadingThatHangsIsGivenUp() does not reach the tests after it.
    void init()
    {
        sim::reset();
        qunsetenv("PENDARA_VERSION_READ_TIMEOUT_MS");
    }

    // Ends the shared proxy while the application still exists.
    void cleanupTestCase() { m_version.reset(); }

    void entriesFollowTheVersionList_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("match");
        QTest::addColumn<QString>("entry18");
        // Element 4 is the pendant version the controller asks for. Elements 2 and 3 carry spaces,
        // a tab and a line feed to show what is stripped from them.
        const QStringList six{"VRC-6", "4.24.6", "5.10 rt89\n", " U-Boot\t2022 ", "TP_V2.6.1", "FW_3"};
        QTest::newRow("six elements") << six << true << "--";
        // Six elements, three empty ones and the system's name make ten, so entry 18 is read from
        // index 9. A list of six has no such index and leaves "--".
        QTest::newRow("ten elements") << (six + QStringList{"", "", "", "Debian 12"}) << true << "Debian 12";
        QStringList spaced = six;
        // One space more than the pendant's own TP_V2.6.1 is already a mismatch: the versions are
        // compared exactly, and entry 1 shows the controller's text unstripped.
        spaced[4] = "TP_V2.6.1 ";
        QTest::newRow("trailing space") << spaced << false << "--";
    }

    void entriesFollowTheVersionList()
    {
        QFETCH(QStringList, list);
        QFETCH(bool, match);
        QFETCH(QString, entry18);
        // The list is emptied first, so that the elements of the simulator's own list do not shift
        // the indexes.
        sim::update([&](sim::State &s) {
            s.versionList.clear();
            for (const QString &e : list)
                s.versionList.push_back(e.toStdString());
        });
        // A fresh proxy: entry 18 keeps what an earlier reading left.
        CVersionProxy version;
        // The signal is expected once per reading, for a mismatch as well as for a match;
        // versionMatch() tells which it was.
        QSignalSpy matched(&version, &CVersionProxy::sigVersionMatchChanged);
        const QStringList entries = version.getControllerAndTeachPadVersion();
        QCOMPARE(entries.size(), 19);
        QCOMPARE(entries[0], QStringLiteral("TP_V2.6.1"));
        // The entries do not follow the list's order: list[4] becomes entry 1, list[0] entry 2,
        // list[2] entry 6 and list[3] entry 8. White space goes from the inside too: "5.10 rt89\n"
        // gives "5.10rt89".
        QCOMPARE(entries[1], list[4]);
        QCOMPARE(entries[2], QStringLiteral("VRC-6"));
        QCOMPARE(entries[3], QStringLiteral("VR6-900"));
        QCOMPARE(entries[5], QStringLiteral("ON"));
        QCOMPARE(entries[6], QStringLiteral("5.10rt89"));
        QCOMPARE(entries[8], QStringLiteral("U-Boot2022"));
        QCOMPARE(entries[7], QStringLiteral("BSP-2.3.0"));
        QCOMPARE(entries[18], entry18);
        QCOMPARE(version.versionMatch(), match);
        QCOMPARE(matched.count(), 1);
    }

    void withoutConnectionOnlyThePendantsOwnRemain()
    {
        sim::link::drop();
        // The proxy learns of the lost link through the event loop, so the test has to wait before
        // it reads.
        QTRY_VERIFY(!m_version->isConnected());
        const QStringList entries = m_version->getControllerAndTeachPadVersion();
        QCOMPARE(entries[0], QStringLiteral("TP_V2.6.1"));
        QCOMPARE(entries[1], QStringLiteral("--"));
        QCOMPARE(entries[7], QStringLiteral("BSP-2.3.0"));
        // The controller is not even asked when the connection is down; the "--" does not come
        // from a failed call.
        QCOMPARE(sim::callCount("IMonitor::versionList"), 0);
        sim::link::connectNow();
    }

    void aReadingThatHangsIsGivenUp()
    {
        qputenv("PENDARA_VERSION_READ_TIMEOUT_MS", "300");
        CVersionProxy version;
        // The answer takes 3000 ms against a limit of 300 ms. Returning in under 2500 ms proves
        // that the caller did not wait for it, and leaves room for a slow machine.
        sim::script("IMonitor::versionList").delay(3000);
        QElapsedTimer timer;
        timer.start();
        const QStringList first = version.getControllerAndTeachPadVersion();
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(first[1], QStringLiteral("--"));
        // While it still runs, no second reader starts.
        version.getControllerAndTeachPadVersion();
        // Both readings fall within the 3000 ms of the first call, so a count of 2 would mean that
        // a second reader was started beside the hanging one.
        QCOMPARE(sim::callCount("IMonitor::versionList"), 1);
        sim::script("IMonitor::versionList").clear();
    }

    void bspVersionFromTheCommand_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("version");
        // The key is cut out and the text on both sides of it is kept, so "x bsp_ver=1.0" gives "x
        // 1.0". A closing line feed goes, a carriage return does not. Without the key, or with a
        // result other than 0, the version is "--".
        QTest::newRow("with line feed") << 0 << "bsp_ver=BSP-2.3.0\n" << "BSP-2.3.0";
        QTest::newRow("carriage return stays") << 0 << "bsp_ver=BSP-2.3.0\r\n" << "BSP-2.3.0\r";
        QTest::newRow("text around") << 0 << "x bsp_ver=1.0" << "x 1.0";
        QTest::newRow("no key") << 0 << "version 1.0\n" << "--";
        QTest::newRow("command failed") << 1 << "bsp_ver=1.0\n" << "--";
    }

    void bspVersionFromTheCommand()
    {
        QFETCH(int, result);
        QFETCH(QString, output);
        QFETCH(QString, version);
        QCOMPARE(CVersionProxy::bspVersionFromOutput(result, output.toStdString()), version);
    }

    // The developer-debug module is the administrator's and the factory's to switch on.
    void developerSwitchNeedsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("switched");
        QTest::newRow("customer") << 1 << false;
        QTest::newRow("editor") << 2 << false;
        QTest::newRow("administrator") << 3 << true;
        QTest::newRow("factory") << 4 << true;
    }
    void developerSwitchNeedsItsMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, switched);
        setMode(mode);
        QSignalSpy shown(m_version.get(), &CVersionProxy::sigShowDebugModule);
        // A refusal is -2 and stops before the controller: no call is recorded, no signal is sent
        // and the state keeps its 0.
        QCOMPARE(m_version->showDeveloperDebug(), switched ? 0 : -2);
        QCOMPARE(shown.count(), switched ? 1 : 0);
        QCOMPARE(sim::callCount("IUser::enableDeveloperDebug"), switched ? 1 : 0);
        QCOMPARE(sim::state().developerDebug, switched ? 1 : 0);
    }

    void restartNeedsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::newRow("customer") << 1 << -2;
        QTest::newRow("editor") << 2 << -2;
        QTest::newRow("administrator") << 3 << 0;
        QTest::newRow("factory") << 4 << 0;
    }

    void restartNeedsItsMode()
    {
        QFETCH(int, mode);
        QFETCH(int, result);
        setMode(mode);
        // rebootTP() needs an open connection to close. The calls recorded up to here are then
        // dropped, so that the search below finds only those of rebootTP().
        sim::link::connectNow();
        QTRY_VERIFY(m_version->isConnected());
        sim::clearCalls();
        QCOMPARE(m_version->rebootTP(), result);
        // A refused restart must leave no trace: no command is run and the connection stays open.
        if (result != 0) {
            QVERIFY(sim::osCommands().empty());
            QCOMPARE(sim::callCount("IConnection::closeConnection"), 0);
            return;
        }
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        QVERIFY((sim::osCommands() == std::vector<std::string>{"sync", "reboot"}));
        // The connection is closed before the file systems are flushed.
        const int closed = indexOfCall("IConnection::closeConnection");
        const int flushed = indexOfCall("Device::osSystem", "sync");
        // A missing sync gives flushed = -1, which is never greater than a valid position, so this
        // covers the absent call as well as the wrong order.
        QVERIFY(closed >= 0 && flushed > closed);
    }

    void restartFailures_data()
    {
        // commands counts the attempts, the failing one included. After a failed sync the count is
        // 1, because reboot is not tried.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("commands");
        QTest::newRow("sync fails: no restart") << "sync" << 1;
        QTest::newRow("reboot fails") << "reboot" << 2;
    }

    void restartFailures()
    {
        QFETCH(QString, failing);
        QFETCH(int, commands);
        setMode(3);
        // The named command answers with result 1 and no output; the other one keeps its normal
        // answer.
        sim::update([&](sim::State &s) { s.osAnswers[failing.toStdString()] = {1, ""}; });
        QCOMPARE(m_version->rebootTP(), -1);
        QCOMPARE(int(sim::osCommands().size()), commands);
    }

    void synchronisationNeedsItsMode()
    {
        // The block limits the life of the first two spies, so the accepted run further down is
        // counted only by its own spy.
        setMode(2);
        {
            // A refusal ends the page's box as a run's end does: with its reason.
            QSignalSpy status(m_version.get(), &CVersionProxy::sigSendSyncStatus);
            QSignalSpy ended(m_version.get(), &CVersionProxy::sigSendSyncResult);
            QCOMPARE(m_version->syncTP(), -2);
            QCOMPARE(status.count(), 1);
            QCOMPARE(status.first().first().toString(), QStringLiteral("当前用户模式不允许同步示教器"));
            QCOMPARE(ended.count(), 1);
            QCOMPARE(ended.first().first().toBool(), false);
        }
        // The refusal comes before the controller is asked for its state.
        QVERIFY(sim::checkCalls().empty());
        setMode(3);
        sim::update([](sim::State &s) { s.checks[0x1210] = false; });
        QSignalSpy results(m_version.get(), &CVersionProxy::sigSendSyncResult);
        // 1 means only that the run was started. How it ended arrives later through the signal,
        // here false because the state check is set to refuse.
        QCOMPARE(m_version->syncTP(), 1);
        QTRY_COMPARE(results.count(), 1);
        QCOMPARE(results.first().first().toBool(), false);
    }

    // The page follows a log-out as it follows a log-in.
    void logOutIsRelayed()
    {
        QSignalSpy loggedOut(m_version.get(), &CVersionProxy::sigLogOut);
        setMode(3);
        QCOMPARE(sim::user()->logout(), 0);
        // The log-out reaches the proxy after logout() has returned, so up to 5 s are allowed for
        // the relayed signal.
        QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, 5000);
    }
};

QTEST_MAIN(TestCVersionProxy)
#include "tst_CVersionProxy.moc"
