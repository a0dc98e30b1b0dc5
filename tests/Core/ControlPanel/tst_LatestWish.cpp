// The enabling key's and the emergency stop's latest wish against a fake controller call
// that answers, refuses, answers slowly or hangs: the safe value never waits behind a
// request for the other value, is sent once more after it, is resent until taken, and is
// reported overdue a second after it was wished whatever the call is doing.

#include "Proxy/ControlPanel/LatestWish.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// The controller's side of one setting: what reached it, in order, and its state.
class FakeSetting
{
public:
    int delayMs = 0;       // every call takes this long
    int refusals = 0;      // calls refused before one is taken; -1 every call
    bool hang = false;     // calls wait until letGo()

    LatestWish::Send send()
    {
        return [this](bool value) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_reached.push_back(value);
            m_cv.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return m_letGo; });
            if (hang)
                m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_letGo; });
            if (refusals != 0) {
                if (refusals > 0)
                    --refusals;
                return -1;
            }
            m_state = value;
            return 0;
        };
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        hang = false;
        m_cv.notify_all();
    }
    void set(int delay, int refused)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        delayMs = delay;
        refusals = refused;
    }
    std::vector<bool> reached() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    bool state() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<bool> m_reached;
    bool m_state = false;
    bool m_letGo = false;
};

} // namespace

class TestLatestWish : public QObject
{
    Q_OBJECT

private slots:
    // The enabling (safe value off): held 200 ms against 2 s per request; off goes out at
    // once and again once on was answered, and the enabling is off in the end.
    void theSafeValueNeverWaitsBehindTheOther()
    {
        FakeSetting controller;
        controller.delayMs = 2000;
        LatestWish enable(controller.send(), false);
        enable.want(true);
        QTRY_COMPARE_WITH_TIMEOUT(controller.reached().size(), std::size_t(1), 5000);
        QTest::qWait(200);
        QElapsedTimer sinceRelease;
        enable.want(false);
        sinceRelease.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.reached().size(), std::size_t(2), 5000);
        QVERIFY2(sinceRelease.elapsed() < 1000, "off waited behind on");
        QTRY_VERIFY_WITH_TIMEOUT(!enable.pending(), 20000);
        QCOMPARE(controller.reached(), (std::vector<bool>{true, false, false}));
        QVERIFY(!controller.state());
    }

    // The emergency stop (safe value on): engaged, a slow reset, engaged again 300 ms later:
    // sent at once, and engaged in the end.
    void aSafeWishDuringTheOtherEngagesAtOnce()
    {
        FakeSetting controller;
        LatestWish emergency(controller.send(), true);
        emergency.want(true);
        QTRY_VERIFY_WITH_TIMEOUT(!emergency.pending(), 5000);
        controller.delayMs = 2000;
        emergency.want(false);
        QTest::qWait(300);
        emergency.want(true);
        QTRY_COMPARE_WITH_TIMEOUT(controller.reached().size(), std::size_t(3), 1500);
        QTRY_VERIFY_WITH_TIMEOUT(!emergency.pending(), 20000);
        QVERIFY(controller.state());
        QCOMPARE(controller.reached().back(), true);
    }

    // The safe value refused, slow or hanging: reported overdue a second after the wish,
    // while the call may still be under way; refused a few times only, taken without it.
    void overdueFromTheWish_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("refused twice, then taken") << 0 << 2 << false << false;
        QTest::newRow("refused until let go") << 0 << -1 << false << true;
        QTest::newRow("refused in 800 ms each") << 800 << -1 << false << true;
        QTest::newRow("answered after 3 s") << 3000 << 0 << false << true;
        QTest::newRow("hangs") << 0 << 0 << true << true;
    }
    void overdueFromTheWish()
    {
        QFETCH(int, delayMs);
        QFETCH(int, refusals);
        QFETCH(bool, hang);
        QFETCH(bool, overdue);
        FakeSetting controller;
        LatestWish enable(controller.send(), false);
        enable.want(true);
        QTRY_VERIFY_WITH_TIMEOUT(!enable.pending(), 5000);
        controller.set(delayMs, refusals);
        controller.hang = hang;
        QSignalSpy late(&enable, &LatestWish::overdue);
        QElapsedTimer sinceWish;
        enable.want(false);
        sinceWish.start();
        if (overdue) {
            QTRY_COMPARE_WITH_TIMEOUT(late.count(), 1, 10000);
            const qint64 after = sinceWish.elapsed();
            qInfo("overdue %lld ms after the wish", after);
            QVERIFY(after >= LatestWish::kEscalateMs - 5);
            QVERIFY(enable.pending());
            controller.set(0, 0);
            controller.letGo();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!enable.pending(), 20000);
        QVERIFY(!controller.state());
        if (!overdue)
            QCOMPARE(late.count(), 0);
    }

    // The end of the program waits for the safe value without an event loop.
    void drainedWithoutAnEventLoop()
    {
        FakeSetting controller;
        LatestWish enable(controller.send(), false);
        enable.want(true);
        QTRY_VERIFY_WITH_TIMEOUT(!enable.pending(), 5000);
        controller.set(100, 2);
        enable.want(false);
        QVERIFY(enable.drain(5000));
        QVERIFY(!controller.state());
        QCOMPARE(controller.reached().size(), std::size_t(4));   // on, refused twice, taken
    }
};

QTEST_GUILESS_MAIN(TestLatestWish)
#include "tst_LatestWish.moc"
