// Fault scripts and presence switches: chosen results, failures, delays, blocked calls
// released while the caller waits in a local event loop, out parameters, emitting threads.

#include "SimTestSupport.h"

#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IUser.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <memory>
#include <thread>

using namespace TarvixBusiness;

// Scripts faults by call or signal name, such as "IMonitor::jogSpeed", then makes the call through
// the public service interfaces and compares the result, timing, out parameter, emitting thread or
// call record. initTestCase starts the simulator once and fetches the interface pointers that the
// tests share. init then puts the simulator back to its connected start before each test function
// and each data row. Calls that are held or must come from another thread run on a pool thread or
// a thread of their own, while the test body stays on the GUI thread.
class tst_SimScripts : public QObject
{
    Q_OBJECT

    IController* m_controller = nullptr;
    IMonitor* m_monitor = nullptr;
    IControlService* m_control = nullptr;

    // What the system's runAndWait does: the call on a pool thread, the GUI thread in a
    // local event loop until it returns.
    template<class F>
    static auto runAndWait(F f)
    {
        using R = decltype(f());
        QFutureWatcher<R> w;
        QEventLoop loop;
        // Connected before setFuture, so a call that ends at once cannot finish before the loop is
        // listening.
        QObject::connect(&w, &QFutureWatcher<R>::finished, &loop, &QEventLoop::quit);
        w.setFuture(QtConcurrent::run(f));
        // quit() on a loop that is not running does nothing, so entering exec() after the end was
        // already reported would wait forever.
        if (!w.isFinished())
            loop.exec();
        return w.result();
    }

private slots:
    void initTestCase()
    {
        m_controller = simtest::start();
        // A failure in initTestCase makes QtTest skip the test functions, so they may use the
        // pointers unchecked.
        QVERIFY(m_controller);
        m_monitor = business<IMonitor>(m_controller, Service_Monitor);
        m_control = business<IControlService>(m_controller, Service_Control);
        QVERIFY(m_monitor && m_control);
    }

    void init() { simtest::resetConnected(); }

    void numbersGiveTheirServiceOrNull_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("present");
        // The two lists together hold each number from 0 to 33 once, plus -1 and 1000 as far
        // outliers. A number that gains or loses its service must move from one list to the other.
        for (int n : {-1, 3, 4, 7, 9, 11, 16, 19, 20, 21, 23, 25, 26, 29, 33, 1000})
            QTest::newRow(qPrintable(QStringLiteral("unused %1").arg(n))) << n << false;
        for (int n : {0, 1, 2, 5, 6, 8, 10, 12, 13, 14, 15, 17, 18, 22, 24, 27, 28, 30, 31, 32})
            QTest::newRow(qPrintable(QStringLiteral("service %1").arg(n))) << n << true;
    }
    void numbersGiveTheirServiceOrNull()
    {
        QFETCH(int, number);
        QFETCH(bool, present);
        QObject* s = m_controller->getBusiness(number);
        QCOMPARE(s != nullptr, present);
        QCOMPARE(m_controller->getBusiness(number), s);   // one fixed object
        // The thread a service lives on decides where its queued slots run, so each service must
        // belong to the controller thread and not to the thread that asked for it.
        if (s)
            QCOMPARE(s->thread()->objectName(), QStringLiteral("controller"));
    }

    void typedAccessRefusesAWrongNumber()
    {
        QVERIFY(business<IMonitor>(m_controller, Service_Monitor));
        // A number that belongs to another interface gives null, not a pointer cast to the wrong
        // type. A null controller gives null as well.
        QVERIFY(!business<IMonitor>(m_controller, Service_Connection));
        QVERIFY(!business<IMonitor>(nullptr, Service_Monitor));
        QCOMPARE(business<IUser>(m_controller, Service_User), sim::user());
    }

    void results_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("plain") << "" << 30 << 30;
        // 65537 is 65536 + 1, so a result cut to sixteen bits on its way would come back as 1 and
        // fail this row.
        QTest::newRow("chosen result") << "returns" << 65537 << 65537;
        // The script is used up by the first call: that one gives Refused, the second reads the
        // ordinary 30 again.
        QTest::newRow("fail next") << "failNext" << int(sim::Refused) << 30;
        QTest::newRow("fail always") << "failAlways" << int(sim::TimedOut) << int(sim::TimedOut);
    }
    void results()
    {
        QFETCH(QString, how);
        QFETCH(int, first);
        QFETCH(int, second);
        // The plain row takes the script object but sets nothing on it, and the calls must still
        // answer 30.
        auto s = sim::script("IMonitor::jogSpeed");
        if (how == "returns")
            s.returns(65537);
        else if (how == "failNext")
            s.failNext(1);
        else if (how == "failAlways")
            s.failAlways(sim::TimedOut);
        QCOMPARE(m_monitor->jogSpeed(), first);
        QCOMPARE(m_monitor->jogSpeed(), second);
    }

    void outParametersSurviveAFailureUnlessScriptedOtherwise_data()
    {
        QTest::addColumn<bool>("writeAnyway");
        QTest::addColumn<int>("expected");
        QTest::newRow("left alone") << false << 7;
        QTest::newRow("dirty") << true << 1;
    }
    void outParametersSurviveAFailureUnlessScriptedOtherwise()
    {
        QFETCH(bool, writeAnyway);
        QFETCH(int, expected);
        sim::script("IControlService::deviceMode").failAlways().writeOutOnFailure(writeAnyway);
        // 7 differs from the 1 that a written result leaves, so the value afterwards shows whether
        // the failing call touched it.
        int mode = 7;
        QCOMPARE(m_control->deviceMode(&mode), int(sim::Refused));
        QCOMPARE(mode, expected);
    }

    void delayIsScaled()
    {
        sim::script("IMonitor::robotType").delay(400);
        QElapsedTimer t;
        t.start();
        QCOMPARE(m_monitor->robotType(), 6);
        // The limits leave room for timer error: 400 ms must last at least 350, and at scale 0.1
        // the same delay is about 40 ms, well below 300.
        QVERIFY(t.elapsed() >= 350);
        // Set up before the scale changes, because a failing check returns from the function at
        // once and the 0.1 must not outlive this test.
        const auto fullTime = qScopeGuard([] { sim::setTimeScale(1.0); });
        sim::setTimeScale(0.1);
        t.restart();
        QCOMPARE(m_monitor->robotType(), 6);
        QVERIFY(t.elapsed() < 300);
    }

    void blockedCallKeepsTheWaitingLoopRunningUntilReleased()
    {
        sim::script("IControlService::setEnable").block();
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The fifth tick, after about 100 ms, is the sole release. The timer lives on the GUI
            // thread, so the call can only end if that thread keeps handling events while it
            // waits.
            if (++ticks == 5)
                sim::script("IControlService::setEnable").release();
        });
        timer.start(20);
        const int r = runAndWait([this] { return m_control->setEnable(true); });
        QCOMPARE(r, 0);
        QVERIFY(ticks >= 5);   // timers ran while the call was held
        // A released call carries on as usual: it returns 0 and its change is made.
        QVERIFY(sim::state().enabled);
    }

    void blockedCallEndsWhenTheLinkDrops()
    {
        sim::script("IControlService::setEnable").block();
        QFuture<int> f = QtConcurrent::run([this] { return m_control->setEnable(true); });
        // Without this wait the link could drop before the call began, and setEnable would give
        // the same NotConnected without having been held at all.
        QVERIFY(sim::waitForCall("IControlService::setEnable", 2000));
        // Dropped right after the call was recorded: the held call must still notice.
        QElapsedTimer t;
        t.start();
        sim::link::drop();
        // result() blocks until the pool thread's call has returned, so the time checked next
        // covers the whole wait.
        QCOMPARE(f.result(), int(sim::NotConnected));
        QVERIFY2(t.elapsed() < 5000, "a held call must end when the link drops");
        QVERIFY(!sim::state().enabled);
    }

    // A script of one call's arguments acts on those calls only, before the name's own; the
    // record tells when each call returned and whether it was taken.
    void argumentScriptsActOnTheirCallsAndTheRecordTellsTheReturn()
    {
        sim::clearCalls();
        sim::script("IControlService::setEnable").delay(150);
        // Arguments are matched in their recorded form, where false is "0". The call with true
        // therefore falls to the name's script and its 150 ms delay.
        sim::script("IControlService::setEnable(0)").failAlways();
        QCOMPARE(m_control->setEnable(false), int(sim::Refused));
        QCOMPARE(m_control->setEnable(true), 0);
        QCOMPARE(m_monitor->robotType(), 6);
        std::vector<sim::Call> calls;
        // The record holds signals as well as calls; they are left out so that the indexes 0 to 2
        // match the three calls above.
        for (const sim::Call &c : sim::calls())
            if (!c.signal)
                calls.push_back(c);
        QCOMPARE(calls.size(), std::size_t(3));
        QCOMPARE(calls[0].args, std::string("0"));
        QVERIFY(!calls[0].taken);
        QVERIFY2(calls[0].endMsecs >= calls[0].msecs && calls[0].endMsecs < calls[0].msecs + 140,
                 "the refusal of its own script is not slowed by the name's");
        QVERIFY(calls[1].taken);
        QVERIFY(calls[1].endMsecs >= calls[1].msecs + 140);
        QVERIFY(calls[2].endMsecs >= calls[2].msecs && calls[2].endMsecs <= sim::now());
    }

    void commandsNeedTheLinkQueriesDoNot()
    {
        sim::link::drop();
        sim::flush();
        QCOMPARE(m_control->setEnable(true), int(sim::NotConnected));
        // setMechLock reports refusal as false, where setEnable returns a code.
        QVERIFY(!m_control->setMechLock(1));
        QCOMPARE(m_monitor->jogSpeed(), 30);
    }

    void signalsComeFromTheScriptedThread_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("expected");
        QTest::newRow("controller") << int(sim::EmitThread::Controller) << "controller";
        QTest::newRow("gui") << int(sim::EmitThread::Gui) << "gui";
        QTest::newRow("caller") << int(sim::EmitThread::Caller) << "caller";
    }
    void signalsComeFromTheScriptedThread()
    {
        QFETCH(int, where);
        QFETCH(QString, expected);
        // The controller row sets no script, so it checks the thread that signals come from by
        // default.
        if (where != int(sim::EmitThread::Controller))
            sim::script("IMonitor::enableChanged").emitFrom(sim::EmitThread(where));
        QString emittedOn;
        int received = 0;
        // A direct connection runs the lambda on whichever thread emits, so the current thread is
        // the emitting one.
        auto c1 = QObject::connect(m_monitor, &IMonitor::enableChanged, m_monitor, [&](bool) {
            emittedOn = QThread::currentThread()->objectName();
            if (QThread::currentThread() == qApp->thread())
                emittedOn = "gui";
        }, Qt::DirectConnection);
        QObject ctx;
        // ctx lives on the GUI thread, so an emission from elsewhere is queued to it. Slots run in
        // the order they were connected, so emittedOn is already written when received reaches 1.
        auto c2 = QObject::connect(m_monitor, &IMonitor::enableChanged, &ctx, [&](bool) { ++received; });
        // The call from a thread of its own; what it captures reaches it with the thread's start.
        std::unique_ptr<QThread> caller(QThread::create([this] { m_control->setEnable(true); }));
        caller->setObjectName("caller");
        caller->start();
        // The GUI thread handles no events during this wait, so in the gui row the call must
        // return without waiting for the emission, which comes once QTRY_COMPARE runs events.
        QVERIFY(caller->wait(30000));
        QTRY_COMPARE(received, 1);   // always delivered to the receiver's thread
        QCOMPARE(emittedOn, expected);
        // m_monitor outlives this function, so a connection left in place would later write to
        // locals that are gone.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
    }

    void signalTwiceAndSuppressed()
    {
        int received = 0;
        QObject ctx;
        QObject::connect(m_monitor, &IMonitor::mechLockChanged, &ctx, [&](bool) { ++received; });
        sim::script("IMonitor::mechLockChanged").emitTwice();
        QVERIFY(m_control->setMechLock(1));
        QTRY_COMPARE(received, 2);
        // On a signal, failAlways suppresses the emission only: the call still returns true and
        // the state still changes. clear() first takes away the doubling.
        sim::script("IMonitor::mechLockChanged").clear().failAlways();
        QVERIFY(m_control->setMechLock(0));
        sim::flush();
        QCOMPARE(received, 2);
        QVERIFY(!sim::state().mechLock);
    }

    void callLogNamesTheCallingThread()
    {
        sim::clearCalls();
        m_monitor->robotType();
        // Joined before the record is read, so both calls are in it and their order is fixed.
        std::thread([this] { m_monitor->robotAxisCount(); }).join();
        const auto calls = sim::calls();
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[0].name, std::string("IMonitor::robotType"));
        QCOMPARE(calls[0].thread, std::string("gui"));
        QVERIFY(calls[1].thread != "gui");
    }
};

QTEST_GUILESS_MAIN(tst_SimScripts)
#include "tst_SimScripts.moc"
