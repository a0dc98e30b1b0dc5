// Hold-to-run: jog keys move while held and stop on release, every move ends at once when
// the enabling switch drops or the emergency stop comes, and unpaired presses are audited.

#include "SimTestSupport.h"

#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMonitor.h>

#include <QElapsedTimer>
#include <QueuedSignalSpy.h>
#include <QtTest>

using namespace TarvixBusiness;

// These tests run against the clock: they press, let the event loop run for some milliseconds and
// read the joints. Exact positions are compared only where motion must have ended; while a key is
// held the checks use a lower bound.
class tst_SimMotion : public QObject
{
    Q_OBJECT

    IController* m_controller = nullptr;
    IJogService* m_jog = nullptr;
    IControlService* m_control = nullptr;

    // qWait keeps the event loop running, so timers and queued signals are served while the test
    // waits. A plain sleep would hold them back.
    static void spin(int ms) { QTest::qWait(ms); }
    // The index counts from 0 while the jog axes count from 1, so jog(2, ...) shows in joint(1).
    static double joint(int i) { return sim::state().joints[i]; }
    int moving()
    {
        // Starts at 7 so that a call which succeeds without writing its result matches neither 0
        // nor 1. A failed call gives -1, so a check for 0 cannot pass on an error.
        int m = 7;
        return m_jog->movingState(&m) == 0 ? m : -1;
    }

private slots:
    void initTestCase()
    {
        m_controller = simtest::start();
        QVERIFY(m_controller);
        m_jog = business<IJogService>(m_controller, Service_Jog);
        m_control = business<IControlService>(m_controller, Service_Control);
        QVERIFY(m_jog && m_control);
    }

    // Every test starts enabled, with jog speed 100 and a stop time of 100 ms. The waits in the
    // tests are chosen to outlast that stop time, so changing it here means checking them too.
    void init()
    {
        simtest::resetConnected();
        sim::update([](sim::State& s) { s.enabled = true; s.jogSpeed = 100; s.stopTimeMs = 100; });
        sim::flush();
    }

    void jogMovesWhileHeldAndStopsOnRelease()
    {
        QueuedSignalSpy pos(business<IMonitor>(m_controller, Service_Monitor), &IMonitor::currentPositionChanged);
        const double start = joint(0);
        QVERIFY(m_jog->jog(1, 0, true));
        QCOMPARE(moving(), 1);
        spin(350);
        const double held = joint(0);
        QVERIFY2(held > start + 5, "joint 1 should move while the key is held");
        QVERIFY(m_jog->jog(1, 0, false));
        // Longer than the 100 ms stop time, so the joint has come to rest before its position is
        // taken. The second wait then proves that it stays there.
        spin(250);
        const double released = joint(0);
        spin(300);
        QCOMPARE(joint(0), released);   // no movement after the release
        QCOMPARE(moving(), 0);          // after the stop time
        QVERIFY(pos.count() >= 2);
        QVERIFY(sim::holdToRunViolations().empty());
    }

    void negativeDirectionAndLimits()
    {
        // Joint 3 starts one unit above its lower limit, far less than 300 ms of jogging covers.
        // It must end on the limit itself, neither past it nor short of it.
        sim::update([](sim::State& s) { s.joints[2] = s.jointMin[2] + 1; });
        QVERIFY(m_jog->jog(3, 1, true));
        spin(300);
        QVERIFY(m_jog->jog(3, 1, false));
        QCOMPARE(joint(2), sim::state().jointMin[2]);
    }

    void pressRefused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("not enabled") << "enable";
        QTest::newRow("emergency stop") << "estop";
        QTest::newRow("automatic mode") << "auto";
        QTest::newRow("program running") << "program";
        QTest::newRow("no link") << "link";
        QTest::newRow("axis 7") << "axis";
    }
    void pressRefused()
    {
        QFETCH(QString, why);
        int axis = 2;
        // Each row breaks a single precondition and leaves the others as init() set them, so a
        // refusal can only come from the one under test.
        sim::update([&](sim::State& s) {
            if (why == "enable") s.enabled = false;
            if (why == "estop") s.emergencyStop = true;
            if (why == "auto") s.deviceMode = 3;
            if (why == "program") s.programRunning = true;
        });
        if (why == "link")
            sim::link::drop();
        if (why == "axis")
            axis = 7;
        const double before = joint(1);
        QVERIFY(!m_jog->jog(axis, 0, true));
        spin(250);
        QCOMPARE(joint(1), before);
        // A stop after a refused press is taken; without a link none reaches the controller.
        QCOMPARE(m_jog->jog(axis, 0, false), why != "link");
    }

    void droppingTheEnableOrEmergencyStopEndsEveryMove_data()
    {
        QTest::addColumn<bool>("estop");
        QTest::newRow("enable dropped") << false;
        QTest::newRow("emergency stop") << true;
    }
    void droppingTheEnableOrEmergencyStopEndsEveryMove()
    {
        QFETCH(bool, estop);
        // A jog and a move to zero are started together, since the stop must end both and not only
        // the latest.
        QVERIFY(m_jog->jog(2, 0, true));
        QVERIFY(m_jog->backToZeroStart());
        spin(150);
        if (estop)
            QCOMPARE(m_control->setEmergencyStop(true), 0);
        else
            QCOMPARE(m_control->setEnable(false), 0);
        spin(150);
        const double after = joint(1);
        spin(300);
        QCOMPARE(joint(1), after);
        // The key was never released and the cause still stands, so a new press has to be refused
        // as well.
        QVERIFY(!m_jog->jog(2, 0, true));
    }

    // The controller's watchdog: a lost link stops every move at once; the stop cannot
    // arrive without the link and pairs with the press when it is sent again afterwards.
    void aLostLinkStopsMotionAndTheStopPairsAfterItsReturn()
    {
        sim::update([](sim::State& s) { s.holdToRunWatchdogMs = 400; });
        QVERIFY(m_jog->jog(2, 0, true));
        QVERIFY(m_jog->backToZeroStart());
        spin(150);
        sim::link::drop();
        // moving() would give -1 if the call failed, so movingState must still answer 0 while the
        // link is down.
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 3000);
        const double after = joint(1);
        spin(250);
        QCOMPARE(joint(1), after);
        QVERIFY(!m_jog->jog(2, 0, false));
        QVERIFY(!m_jog->backToZeroStop());
        spin(500);   // down past the watchdog time: no stop could come, none is missing
        QCOMPARE(sim::holdToRunViolations(), std::vector<std::string>());
        sim::link::restore();
        QVERIFY(m_jog->jog(2, 0, false));
        QVERIFY(m_jog->backToZeroStop());
        // Longer than the 400 ms watchdog, so a press still left open would have been reported by
        // now.
        spin(500);
        QVERIFY(sim::holdToRunViolations().empty());
    }

    void backToZeroArrives()
    {
        // Only the first joint is away from zero, so its arrival is the end of the whole move.
        sim::update([](sim::State& s) {
            for (double& j : s.joints) j = 0;
            s.joints[0] = 10;
        });
        QVERIFY(m_jog->backToZeroStart());
        // Against 0.0 the relative tolerance of QCOMPARE shrinks to nothing, so the joint must
        // land on zero exactly.
        QTRY_COMPARE_WITH_TIMEOUT(joint(0), 0.0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 2000);   // arrival ends it without release
        QVERIFY(m_jog->backToZeroStop());
    }

    void stepModeMovesOneStep()
    {
        sim::update([](sim::State& s) { s.jogMode = Step_G1; s.stepSizes[0] = 0.5; });
        const double before = joint(4);
        QVERIFY(m_jog->jog(5, 0, true));
        // The key is held far longer than a step needs; the joint must still move by 0.5 once and
        // not repeat the step.
        spin(300);
        QVERIFY(m_jog->jog(5, 0, false));
        QCOMPARE(joint(4), before + 0.5);
    }

    // Each letter is one action: p presses, r releases, s stops a move to zero that was not
    // started, e drops the enable and a dash waits 200 ms. The second column is a part of the
    // expected message, empty when none may appear.
    void unpairedPressesAreAudited_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("violation");
        // A stop too many is safe; a missing one is the fault.
        QTest::newRow("release without press") << "r" << "";
        QTest::newRow("second release") << "prr" << "";
        QTest::newRow("second press") << "pp" << "second press";
        QTest::newRow("held past the watchdog") << "p--" << "watchdog";
        QTest::newRow("stop without start") << "s" << "";
        QTest::newRow("paired") << "pr" << "";
        // One dash is 200 ms, below the 300 ms watchdog, so the release still comes in time. In
        // the next row two dashes make 400 ms and the stop counts as missing.
        QTest::newRow("ended by the controller, stop comes") << "pe-r" << "";
        QTest::newRow("ended by the controller, no stop") << "pe--" << "never stopped";
    }
    void unpairedPressesAreAudited()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, violation);
        sim::update([](sim::State& s) { s.holdToRunWatchdogMs = 300; });
        sim::flush();
        for (QChar c : pattern) {
            if (c == 'p') m_jog->jog(4, 0, true);
            if (c == 'r') m_jog->jog(4, 0, false);
            if (c == 's') m_jog->backToZeroStop();
            if (c == 'e') QCOMPARE(m_control->setEnable(false), 0);
            if (c == '-') spin(200);
        }
        // The watchdog has only just run out when the pattern ends, so the violation is polled for
        // and not expected at once.
        if (pattern.endsWith("--"))
            QTRY_VERIFY_WITH_TIMEOUT(!sim::holdToRunViolations().empty(), 5000);
        const auto v = sim::holdToRunViolations();
        if (violation.isEmpty()) {
            QVERIFY(v.empty());
        } else {
            QVERIFY2(v.size() == 1, qPrintable(QString::fromStdString(v.empty() ? std::string() : v.back())));
            QVERIFY2(QString::fromStdString(v[0]).contains(violation), v[0].c_str());
        }
        // Closes the press that rows such as "pp" and "p--" leave open. In the other rows it is
        // one stop too many, which is allowed.
        m_jog->jog(4, 0, false);
    }

    void runsNeedTheirModeAndStopAfterTheStopTime()
    {
        auto* dbg = business<IDebuger>(m_controller, Service_Debuger);
        // Starts at -1 to show that a start with no recovery case leaves it alone. With
        // recoveryCase 2 the later start writes 2 into it.
        int rc = -1;
        QCOMPARE(dbg->startAutoRun(&rc), int(sim::Refused));   // manual mode
        QCOMPARE(dbg->startDebugRun(&rc), 0);
        QCOMPARE(rc, -1);
        QCOMPARE(moving(), 1);
        QVERIFY(!m_jog->jog(1, 0, true));                       // no jog while it runs
        QCOMPARE(dbg->stopDebugRun(true, false), 0);
        QCOMPARE(sim::state().programRunning, false);
        // Holds only within the 100 ms stop time, so nothing slow may be put between the stop and
        // this line.
        QCOMPARE(moving(), 1);                                  // still stopping
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 1000);
        sim::update([](sim::State& s) { s.recoveryCase = 2; });
        QCOMPARE(dbg->startDebugRun(&rc), 0);
        QCOMPARE(rc, 2);
        dbg->stopDebugRun(true, false);
    }
};

QTEST_GUILESS_MAIN(tst_SimMotion)
#include "tst_SimMotion.moc"
