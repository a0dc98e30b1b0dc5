// runAndWait keeps the calling thread's event loop running while the work runs on the pool.

#include "MessageRecorder.h"
#include "RunAndWait.h"

#include "LogSandbox.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace TarvixLog;

namespace {

// Checks that runAndWait runs a task on another thread, keeps the caller's event loop going
// meanwhile and hands back the result. Tasks sleep for fixed times, so that timers, queued signals
// and nested waits have room to happen before they end. The fixture records log lines and waiting
// texts, which show how each wait opened and closed and what was logged when a task threw. The
// last test makes the call from a thread other than the test's own.
void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Emits from whatever thread calls it; the receiver below lives on the test's thread.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void progress(int step);
};

} // namespace

class TestRunAndWait : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void returnsTheResultOfEachKind();
    void runsOnAPoolThread();
    void showsAndClearsTheWaitingText_data();
    void showsAndClearsTheWaitingText();
    void timersAndSignalsRunDuringTheWait();
    void nestedCallsReturnInnermostFirst();
    void aThrowingTaskGivesTheDefault_data();
    void aThrowingTaskGivesTheDefault();
    void worksFromAWorkerThread();

private:
    std::unique_ptr<LogSandbox> m_logs;
    std::unique_ptr<MessageRecorder> m_recorder;
    // Belongs to m_logs and is valid only between init() and cleanup().
    CaptureSink *m_capture = nullptr;
};

void TestRunAndWait::init()
{
    // At level info the error lines of throwing tasks are captured, while trace and debug lines
    // are left out of the counts.
    m_logs = std::make_unique<LogSandbox>(spdlog::level::info);
    m_capture = &m_logs->capture();
    m_recorder = std::make_unique<MessageRecorder>();
}

void TestRunAndWait::cleanup()
{
    m_recorder.reset();
    m_logs.reset();
}

void TestRunAndWait::returnsTheResultOfEachKind()
{
    QCOMPARE(runAndWait([] { return 7; }), 7);
    QCOMPARE(runAndWait([] { return true; }), true);
    QCOMPARE(runAndWait([] { return QStringLiteral("工程"); }), QStringLiteral("工程"));
    const QList<QVariant> list{1, QStringLiteral("a")};
    QCOMPARE(runAndWait([list] { return list; }), list);
    const QMap<QString, QVariant> map{{"speed", 30}};
    QCOMPARE(runAndWait([map] { return map; }), map);
    int touched = 0;
    // A task without a result. Reading touched right after the call relies on runAndWait returning
    // only once the task has ended.
    runAndWait([&touched] { touched = 1; });
    QCOMPARE(touched, 1);
}

void TestRunAndWait::runsOnAPoolThread()
{
    // The task reports the thread it ran on; its result must be a real thread other than the
    // caller's.
    QThread *ran = runAndWait([] { return QThread::currentThread(); });
    QVERIFY(ran != QThread::currentThread());
    QVERIFY(ran != nullptr);
}

void TestRunAndWait::showsAndClearsTheWaitingText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("workMs");
    // A null text selects the call without a text argument, which shows "Waiting". With 0 ms of
    // work the task may be done before the caller starts to wait, and its result must still
    // arrive.
    QTest::newRow("default, at once") << QString() << 0;
    QTest::newRow("motion panels") << "Wait" << 30;
    // The lone brace must come through unchanged and not be read as a placeholder.
    QTest::newRow("translated, with a brace") << "等待中 {" << 10;
}

void TestRunAndWait::showsAndClearsTheWaitingText()
{
    QFETCH(QString, text);
    QFETCH(int, workMs);
    std::vector<std::string> seenDuringWork;
    auto work = [&, workMs] {
        sleepMs(workMs);
        return 5;
    };
    const int result = text.isNull() ? runAndWait(work) : runAndWait(work, text);
    QCOMPARE(result, 5);
    const std::string shown = text.isNull() ? "Waiting" : text.toStdString();
    QCOMPARE(m_recorder->waiting, (std::vector<std::string>{shown, ""}));
}

void TestRunAndWait::timersAndSignalsRunDuringTheWait()
{
    std::atomic<int> ticks{0};  // counted here, read by the task
    QTimer timer;
    timer.setInterval(10);
    // Without a context object the lambda runs in the thread that emits timeout, which is the
    // timer's own, so a tick is counted only while that thread's event loop runs.
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    Emitter emitter;
    std::vector<int> steps;
    QThread *stepThread = nullptr;
    // With this as context and the signal emitted on a pool thread, the call is queued to the
    // test's thread. That thread alone touches steps and stepThread until the wait ends, so
    // neither needs a lock.
    connect(&emitter, &Emitter::progress, this, [&](int step) {
        steps.push_back(step);
        stepThread = QThread::currentThread();
    });

    QElapsedTimer clock;
    clock.start();
    int ticksSeenByTask = -1;
    const int result = runAndWait([&] {
        for (int i = 1; i <= 3; ++i) {
            emit emitter.progress(i);  // queued to the waiting thread
            sleepMs(100);
        }
        // Read before the task returns, so that ticks arriving after the wait cannot count. Three
        // steps of 100 ms leave room for about 30 ticks of 10 ms; the check below asks for 10, to
        // allow for a loaded machine.
        ticksSeenByTask = ticks;
        return 9;
    });
    const int ticksAtReturn = ticks;
    QCOMPARE(result, 9);
    QVERIFY(clock.elapsed() >= 300);
    // The timer fired many times while the caller waited, not only afterwards.
    QVERIFY2(ticksSeenByTask >= 10, qPrintable(QString::number(ticksSeenByTask)));
    QVERIFY(ticksAtReturn >= ticksSeenByTask);
    QCOMPARE(steps, (std::vector<int>{1, 2, 3}));
    QCOMPARE(stepThread, QThread::currentThread());
}

void TestRunAndWait::nestedCallsReturnInnermostFirst()
{
    std::vector<std::string> order;
    int inner = 0;
    // Runs inside the outer wait's loop. The inner wait takes about 30 to 80 ms and the outer task
    // 250 ms, and the outer call cannot return before this handler has, since both are on the same
    // stack.
    QTimer::singleShot(30, [&] {
        inner = runAndWait([] {
            sleepMs(50);
            return 2;
        }, "inner");
        order.push_back("inner returned");
    });
    const int outer = runAndWait([] {
        sleepMs(250);
        return 1;
    }, "outer");
    order.push_back("outer returned");

    QCOMPARE(outer, 1);
    QCOMPARE(inner, 2);
    QCOMPARE(order, (std::vector<std::string>{"inner returned", "outer returned"}));
    // The indicator (and with it the input blocker) stays until the outermost wait ends.
    QCOMPARE(m_recorder->waiting, (std::vector<std::string>{"outer", "inner", ""}));
}

void TestRunAndWait::aThrowingTaskGivesTheDefault_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("line");
    // The "{}" in the message must reach the log as it is, since it comes from the exception and
    // is not a format.
    QTest::newRow("std::exception") << true << "runAndWait, the task threw: 控制器断开 {}";
    QTest::newRow("anything else") << false << "runAndWait, the task threw an unknown exception";
}

void TestRunAndWait::aThrowingTaskGivesTheDefault()
{
    QFETCH(bool, standard);
    QFETCH(QString, line);
    auto thrower = [standard] {
        if (standard)
            throw std::runtime_error("控制器断开 {}");
        // An int is not a std::exception, so there is no message to log and the second row expects
        // the fixed text.
        throw 17;
    };
    // The return types are spelled out because the default that comes back depends on them: 0, an
    // empty QString or false. The return after thrower() is never reached.
    QCOMPARE(runAndWait([&]() -> int { thrower(); return 1; }), 0);
    QCOMPARE(runAndWait([&]() -> QString { thrower(); return "x"; }), QString());
    QCOMPARE(runAndWait([&]() -> bool { thrower(); return true; }), false);
    runAndWait([&] { thrower(); });

    const auto lines = m_capture->entries("default");
    // Four calls, the one without a result included, give one error line each. Each also shows and
    // clears its text, which makes the 8 waiting entries below.
    QCOMPARE(lines.size(), std::size_t(4));
    for (const auto &entry : lines) {
        QCOMPARE(entry.level, spdlog::level::err);
        QCOMPARE(QString::fromStdString(entry.text), line);
    }
    QCOMPARE(m_recorder->waiting.size(), std::size_t(8));
    QCOMPARE(m_recorder->waiting.back(), std::string());
}

void TestRunAndWait::worksFromAWorkerThread()
{
    // Written on the worker and read here after its end, which reaches this thread inside Qt.
    std::atomic<int> result{0};
    std::atomic<int> ticks{0};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The worker never calls exec(), so this timer can fire only while runAndWait runs a loop
        // on that thread.
        QTimer timer;  // lives on the worker, runs in its local loop
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        result = runAndWait([] {
            sleepMs(150);
            return 4;
        });
    }));
    worker->start();
    // This blocks the test's thread, which handles no events meanwhile, so the worker's wait must
    // finish without help from this thread's loop. The limit turns a hang into a failure.
    QVERIFY(worker->wait(5000));
    QCOMPARE(result.load(), 4);
    // 150 ms of work allows about 15 ticks of 10 ms; a third of them is enough.
    QVERIFY(ticks >= 5);
}

QTEST_GUILESS_MAIN(TestRunAndWait)
#include "tst_runandwait.moc"
