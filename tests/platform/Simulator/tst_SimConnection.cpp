// The connection service against the running simulator: attempts, close without an event
// loop, link loss in a blocking call, the callback list, and delivery across threads.

#include "SimTestSupport.h"

#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IParseService.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <QScopeGuard>

#include <atomic>
#include <thread>

using namespace TarvixBusiness;

namespace {

// Records what arrives and on which thread, as a proxy on the GUI thread would.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // The three vectors have no lock: signals from other threads are queued to the receiver's own
    // thread, which is also the one that reads them.
    std::vector<int> statuses;
    std::vector<std::string> order;
    std::vector<QThread*> threads;
    // Raised through the connection's callback list and not through a queued signal, so it may
    // change on another thread while the test polls it.
    std::atomic<int> versionChecks{0};

    void checkVersion(int) { ++versionChecks; }

public slots:
    void onStatus(TarvixBusiness::ControllerConnectionStatus s)
    {
        statuses.push_back(s);
        order.push_back("status");
        threads.push_back(QThread::currentThread());
    }
    // Does the same work as onStatus, but its signature spells the argument type without the
    // namespace, which matters to connections made by text.
    void onStatusBare(ControllerConnectionStatus s) { onStatus(s); }
    void onSuccess()
    {
        order.push_back("success");
        threads.push_back(QThread::currentThread());
    }
    void onInitData(bool)
    {
        order.push_back("initData");
        threads.push_back(QThread::currentThread());
    }
};

using simtest::waitUntil;

} // namespace

// The whole suite shares one simulator and one connection object. Both pointers belong to the
// simulator and are not deleted here. State set by a test is undone by the reset that runs before
// each test and each data row, while signal connections and callback entries made on the
// connection have to be removed by the test or end with their receiver.
class tst_SimConnection : public QObject
{
    Q_OBJECT

    IController* m_controller = nullptr;
    IConnection* m_conn = nullptr;

private slots:
    void initTestCase()
    {
        // Null when the controller is configured absent or the context fails to start; no later
        // test could run without it.
        m_controller = simtest::start();
        QVERIFY(m_controller);
        m_conn = business<IConnection>(m_controller, Service_Connection);
        QVERIFY(m_conn);
    }

    void init() { sim::reset(); }

    void connectSendsItsSignalsInOrderFromTheControllerThread()
    {
        Receiver r;
        QObject::connect(m_conn, &IConnection::connectionStatusChanged, &r, &Receiver::onStatus);
        QObject::connect(m_conn, &IConnection::connnectSuccess, &r, &Receiver::onSuccess);
        auto* mon = business<IMonitor>(m_controller, Service_Monitor);
        QObject::connect(mon, &IMonitor::initDataRefreshed, &r, &Receiver::onInitData);

        QCOMPARE(m_conn->connectionStatus(), 0);
        QVERIFY(!m_conn->isOnline());
        // Runs on a pool thread so that the test thread stays free to process the events that
        // bring the signals to the receiver.
        QFuture<bool> f = QtConcurrent::run([this] { return m_conn->tryConnect(2, 512); });
        // Waits for the three entries before asking for the result, since f.result() blocks
        // without running the event loop and would deliver nothing.
        QVERIFY(waitUntil([&] { return r.order.size() >= 3; }));
        QVERIFY(f.result());
        QCOMPARE(m_conn->connectionStatus(), 2);
        QVERIFY(m_conn->isOnline());
        const std::vector<std::string> expected{"status", "success", "initData"};
        QCOMPARE(r.order, expected);
        QCOMPARE(r.statuses.front(), 2);
        for (QThread* t : r.threads)
            QCOMPARE(t, QThread::currentThread());   // queued to the receiver's thread
        // The receiver can only tell where a signal arrived; the simulator's own record tells
        // where it was sent. The describe text is left out because it comes from the calling
        // thread.
        for (const sim::Call& c : sim::calls())
            if (c.signal && c.name != "IConnection::sigConnectDescribe")
                QCOMPARE(QString::fromStdString(c.thread), QStringLiteral("controller"));
    }

    // An attempt succeeds once the configured failures are used up: with 2 failures and 4 tries,
    // the third try is the first success. With "never", all 4 tries run and the result stays 0.
    void attempts_data()
    {
        QTest::addColumn<int>("failAttempts");
        QTest::addColumn<bool>("never");
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("firstSuccess");   // 1-based, 0 = none
        QTest::newRow("at once") << 0 << false << 3 << 1;
        QTest::newRow("fails twice") << 2 << false << 4 << 3;
        QTest::newRow("never") << 0 << true << 4 << 0;
    }
    void attempts()
    {
        QFETCH(int, failAttempts);
        QFETCH(bool, never);
        QFETCH(int, tries);
        QFETCH(int, firstSuccess);
        sim::update([&](sim::State& s) {
            s.failAttempts = failAttempts;
            s.neverConnect = never;
        });
        int first = 0;
        // Stops at the first success, so first holds the number of that try and the link is not
        // opened a second time.
        for (int i = 1; i <= tries && !first; ++i)
            if (m_conn->tryConnect(2, 512))
                first = i;
        QCOMPARE(first, firstSuccess);
        QCOMPARE(m_conn->connectionStatus(), firstSuccess ? 2 : 0);
    }

    void describeTextsComeFromTheCallingThreadAsUtf8()
    {
        qRegisterMetaType<std::string>("std::string");
        std::vector<std::string> texts;
        QThread* caller = nullptr;
        std::vector<QThread*> threads;
        // The direct connection runs the lambda on the thread that emits. A queued one would
        // record the test thread whatever the sender was.
        QObject::connect(m_conn, &IConnection::sigConnectDescribe, m_conn,
                         [&](std::string t) { texts.push_back(t); threads.push_back(QThread::currentThread()); },
                         Qt::DirectConnection);
        // A thread of the suite's own, joined: what it recorded is then ordered before the reads.
        std::thread([&] { caller = QThread::currentThread(); m_conn->tryConnect(2, 512); }).join();
        // The lambda refers to local variables but is tied to the connection object, which
        // outlives them, so it has to be removed before the function returns.
        QObject::disconnect(m_conn, &IConnection::sigConnectDescribe, m_conn, nullptr);
        // One successful attempt gives two texts, and the first is the notice that connecting has
        // begun.
        QCOMPARE(texts.size(), size_t(2));
        QCOMPARE(QString::fromUtf8(texts[0].c_str()), QStringLiteral("正在连接控制器"));
        for (QThread* t : threads)
            QCOMPARE(t, caller);
    }

    // The poll below lasts at most ten sleeps of 100 ms, about one second. Delays of 50 and 400 ms
    // fit within it and end at 0; a close that never completes must still read 2 afterwards.
    void closeFallsToZeroWithoutTheCallersEventLoop_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("never");
        QTest::addColumn<int>("expectedState");
        QTest::newRow("default delay") << 50 << false << 0;
        QTest::newRow("slow close") << 400 << false << 0;
        QTest::newRow("close never completes") << 50 << true << 2;
    }
    void closeFallsToZeroWithoutTheCallersEventLoop()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, never);
        QFETCH(int, expectedState);
        sim::update([&](sim::State& s) { s.closeDelayMs = delayMs; s.closeNever = never; });
        QVERIFY(m_conn->tryConnect(2, 512));
        // The exit poll of the main window: the GUI thread sleeps, no events run.
        if (m_conn->connectionStatus() == 2)
            m_conn->closeConnection(1);
        // Sleeping runs no events, so the status can fall only if another thread changes it. A
        // close that relied on queued work for this thread would stay at 2 and fail the test.
        for (int i = 0; i < 10 && m_conn->connectionStatus() != 0; ++i)
            QThread::msleep(100);
        QCOMPARE(m_conn->connectionStatus(), expectedState);
    }

    void closeSignalsTheDrop()
    {
        Receiver r;
        QObject::connect(m_conn, &IConnection::connectionStatusChanged, &r, &Receiver::onStatus);
        QVERIFY(m_conn->tryConnect(2, 512));
        m_conn->closeConnection(1);
        // The drop is signalled after closeConnection has been asked for, so the test waits for
        // the second status instead of reading it at once.
        QVERIFY(waitUntil([&] { return r.statuses.size() >= 2; }));
        QCOMPARE(r.statuses, (std::vector<int>{2, 0}));
    }

    void linkLostInTheMiddleOfABlockingCall()
    {
        auto* parse = business<IParseService>(m_controller, Service_Parse);
        QVERIFY(parse);
        // The parse would take 3000 ms by itself, which is more than the 2000 ms allowed below;
        // finishing in time therefore proves that the drop ended it.
        sim::update([](sim::State& s) { s.parseTimeMs = 3000; s.parseNeeded = 1; });
        QVERIFY(m_conn->tryConnect(2, 512));
        QElapsedTimer t;
        t.start();
        // The blocking call goes to a pool thread, leaving this one free to cut the link. The
        // request lives inside the lambda, so it stays valid for as long as the call runs.
        QFuture<int> f = QtConcurrent::run([parse] {
            ParseRequest req{};
            req.bytes[15] = 2;
            return parse->triggerProjectParse("./Project/demo", &req);
        });
        // Makes sure the call has begun before the link is dropped; otherwise the test could see a
        // call refused at the start rather than one interrupted halfway.
        QVERIFY(sim::waitForCall("IParseService::triggerProjectParse", 2000));
        sim::link::drop();
        // Blocks until the interrupted call returns, and it must return the same code as a call
        // made while the link is down.
        QCOMPARE(f.result(), int(sim::NotConnected));
        QVERIFY2(t.elapsed() < 2000, "the call must end when the link drops");
        // Later calls fail until the link comes back.
        ParseRequest req{};
        QCOMPARE(parse->triggerProjectParse("x", &req), int(sim::NotConnected));
        // Set back to no delay because the next successful call runs on this thread and would
        // otherwise hold it for three seconds.
        sim::update([](sim::State& s) { s.parseTimeMs = 0; });
        sim::link::restore();
        QCOMPARE(parse->triggerProjectParse("x", &req), 0);
        QVERIFY(sim::calls().size() > 0);
        const auto all = sim::calls();
        // Searching from the end finds the latest parse call, which is the one made after the link
        // came back.
        const auto it = std::find_if(all.rbegin(), all.rend(), [](const sim::Call& c) {
            return c.name == "IParseService::triggerProjectParse";
        });
        QVERIFY(it->args.find("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2") != std::string::npos
                || it->args.find("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0") != std::string::npos);
    }

    void callbackListRunsAfterConnectAndRemovedEntriesAreNotCalled()
    {
        Receiver a, b;
        // Entries of receivers that leave scope must not stay in the list.
        auto guard = qScopeGuard([&] { m_conn->removeCallbacksOf(&a); m_conn->removeCallbacksOf(&b); });
        {
            // The list is shared with the thread that runs the callbacks, so it is locked while
            // entries are added. The block ends the lock before the connection itself has to use
            // the list.
            std::lock_guard<std::mutex> lock(m_conn->callbackMutex());
            m_conn->callbackList().push_back(
                std::make_unique<slotimpl<Receiver, int>>(&a, &Receiver::checkVersion, 0));
            m_conn->callbackList().push_back(
                std::make_unique<slotimpl<Receiver, int>>(&b, &Receiver::checkVersion, 0));
        }
        QVERIFY(m_conn->tryConnect(2, 512));
        // The result is not checked here, because the two comparisons that follow show which of
        // the receivers was missed.
        waitUntil([&] { return a.versionChecks == 1 && b.versionChecks == 1; });
        QCOMPARE(a.versionChecks.load(), 1);
        QCOMPARE(b.versionChecks.load(), 1);
        // Returns how many entries were removed: 1 the first time and 0 the second, so removing a
        // receiver again does no harm.
        QCOMPARE(m_conn->removeCallbacksOf(&a), 1);
        QCOMPARE(m_conn->removeCallbacksOf(&a), 0);
        sim::link::runCallbacks();
        // Waiting for b to reach 2 shows that the second round has run; without that, a count of 1
        // for a could just mean that it had not started.
        QVERIFY(waitUntil([&] { return b.versionChecks == 2; }));
        QCOMPARE(a.versionChecks.load(), 1);
        // One entry for b is still there, so running the callbacks does not use entries up.
        QCOMPARE(m_conn->removeCallbacksOf(&b), 1);
    }

    // Connections made by text compare argument types at run time, and a queued one must also be
    // able to copy the argument by its type name. Both spellings therefore have to be known as the
    // same type, or connecting or delivering fails.
    void statusQueuesByEitherSpellingOfItsType_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::newRow("qualified") << QByteArray(SLOT(onStatus(TarvixBusiness::ControllerConnectionStatus)));
        QTest::newRow("bare") << QByteArray(SLOT(onStatusBare(ControllerConnectionStatus)));
    }
    void statusQueuesByEitherSpellingOfItsType()
    {
        QFETCH(QByteArray, slot);
        Receiver r;
        QVERIFY(QObject::connect(m_conn, SIGNAL(connectionStatusChanged(TarvixBusiness::ControllerConnectionStatus)),
                                 &r, slot.constData()));
        QVERIFY(m_conn->tryConnect(2, 512));
        // The signal is sent from the controller's thread, so it reaches the slot only while this
        // wait runs the event loop.
        QVERIFY(waitUntil([&] { return !r.statuses.empty(); }));
        QCOMPARE(r.statuses.front(), 2);
    }

    // Proxies keep the service pointer they fetched once. Taking the service away must leave that
    // pointer valid and make its calls fail, and bringing it back must let the same pointer work
    // again without a new lookup.
    void serviceRemovedAtRunTimeStaysButFails()
    {
        sim::setServiceAvailable(Service_Connection, false);
        QCOMPARE(business<IConnection>(m_controller, Service_Connection), m_conn);
        QVERIFY(!m_conn->tryConnect(2, 512));
        // Closing reports Refused here, a different code from the NotConnected that calls give
        // when the link is down.
        QCOMPARE(m_conn->closeConnection(1), int(sim::Refused));
        sim::setServiceAvailable(Service_Connection, true);
        QVERIFY(m_conn->tryConnect(2, 512));
    }
};

// Supplies a core application without a GUI, which is enough for the event loop that queued
// signals need.
QTEST_GUILESS_MAIN(tst_SimConnection)
#include "tst_SimConnection.moc"
