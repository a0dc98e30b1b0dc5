// The conveyor pages' one rights gate, which every action that changes the controller asks:
// each refusal with its result and its message, in the order the gate asks.

#include "ControllerFixture.h"

#include <ControlRights.h>

#include <Simulator/Sim.h>

#include <QtTest>

using FollowCraft::ControlRights;

// Drives the rights gate against a simulated controller. One fixture is started for the whole run,
// and before each row the simulator state and the collected messages are reset. Each row then sets
// connection, user mode and three state checks, and compares the gate's answers and what the user
// is told.
class TestControlRights : public QObject
{
    Q_OBJECT
    ControllerFixture m_fx;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }

    void init()
    {
        simtest::resetConnected();
        // A row starts with no check entries, so nothing set by the previous row can leak into it.
        sim::update([](sim::State& s) {
            s.userMode = 3;
            s.conveyor.checks.clear();
        });
        // Cleared last, because rows without an expected message assert that this list is empty.
        m_fx.messages.clear();
    }

    void check_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("userMode");
        QTest::addColumn<bool>("operable");     // state 0x10002
        QTest::addColumn<bool>("locked");       // state 0x100000
        QTest::addColumn<bool>("stateAllows");  // state 0x10
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("message");
        QTest::newRow("editor, granted") << true << 3 << true << false << true << 0 << true << QString();
        QTest::newRow("administrator") << true << 4 << true << false << true << 0 << true << QString();
        // granted stays true while the result is -1: it follows only the two control states, not
        // the connection or the user mode.
        QTest::newRow("offline") << false << 4 << true << false << true << -1 << true << "控制器未连接";
        QTest::newRow("operator mode 2") << true << 2 << true << false << true << -1 << true
                                         << "当前用户不包含此操作权限";
        QTest::newRow("control not granted") << true << 3 << false << false << true << -1 << false
                                             << "当前用户不包含此操作权限";
        QTest::newRow("control taken elsewhere") << true << 3 << true << true << true << -1 << false
                                                 << "当前用户不包含此操作权限";
        // The empty message means none may appear; this refusal is looked for among the
        // simulator's tips instead.
        QTest::newRow("state refuses") << true << 3 << true << false << false << -2 << true << QString();
        // Every condition fails at once, so the connection message shows that the connection is
        // asked first.
        QTest::newRow("offline before rights") << false << 1 << false << true << false << -1 << false
                                               << "控制器未连接";
    }

    void check()
    {
        QFETCH(bool, online);
        QFETCH(int, userMode);
        QFETCH(bool, operable);
        QFETCH(bool, locked);
        QFETCH(bool, stateAllows);
        QFETCH(int, result);
        QFETCH(bool, granted);
        QFETCH(QString, message);
        sim::update([&](sim::State& s) {
            s.userMode = userMode;
            s.conveyor.checks[0x10002] = operable;
            s.conveyor.checks[0x100000] = locked;
            s.conveyor.checks[0x10] = stateAllows;
            if (!online)
                s.onlineOverride = 0;
        });
        QCOMPARE(ControlRights::granted(), granted);
        QCOMPARE(ControlRights::check("test"), result);
        // Only 0 counts as permission; both -1 and -2 must give false.
        QCOMPARE(ControlRights::mayChange("test"), result == 0);
        if (!message.isEmpty())
            QVERIFY2(m_fx.waitSaid(message), qPrintable(m_fx.messages.join('|')));
        else
            QVERIFY2(m_fx.messages.isEmpty(), qPrintable(m_fx.messages.join('|')));
        // The tip may arrive late, so it is polled for up to 10000 ms. The closing bracket in the
        // pattern keeps 0x10002 and 0x100000 from matching.
        if (result == -2)
            QVERIFY(simtest::waitUntil([] {
                for (const std::string& t : sim::tips())
                    if (t.find("0x10)") != std::string::npos)
                        return true;
                return false;
            }, 10000));
    }
};

QTEST_GUILESS_MAIN(TestControlRights)
#include "tst_ControlRights.moc"
