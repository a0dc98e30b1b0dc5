// Faults made on purpose, one per run, so that the sanitizer suites can show the checkers
// still see the program's own faults through the suppressions of Qt's.  Each run ends at
// once; the checker's exit code tells the result.
//
// Races: each fault touches one counter from the program's own code on a path where Qt
// stands right below it (work run through runAndWait, a lambda slot, a call_once body, pool
// work the waiting thread runs itself, a copy a future's result store or QVariant makes),
// while a contending thread touches it too.
// Leaks: blocks the program allocates itself, or has Qt allocate for it, and loses.
// Heap errors: a block read after it was freed, whose report must show where it was freed.

#include "PoolRun.h"
#include "RunAndWait.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QMetaType>
#include <QtCore/QRunnable>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QVariant>

#include <atomic>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

void *volatile g_lastBlock = nullptr;
int g_shared = 0;  // touched without a lock on purpose

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

__attribute__((noinline)) void bumpForAWhile()
{
    for (int i = 0; i < 50; ++i) {
        ++g_shared;
        sleepMs(1);
    }
}

// The racing access of each fault, in a function of its own: the thread sanitizer names the
// function an access is made in, but not one that only called into Qt on the way.
__attribute__((noinline)) void bumpInCallOnceBody()
{
    bumpForAWhile();
}

__attribute__((noinline)) void bumpInWorkTheWaiterRuns()
{
    bumpForAWhile();
}

// A thread that bumps the counter while the fault runs; nothing orders the two.
class Contender
{
public:
    Contender() : m_thread(bumpForAWhile) {}
    ~Contender() { m_thread.join(); }

private:
    std::thread m_thread;
};

// The program's own types, copied by Qt.
struct CopiedResult {
    CopiedResult() = default;
    __attribute__((noinline)) CopiedResult(const CopiedResult &other) : value(other.value) { ++g_shared; }
    CopiedResult &operator=(const CopiedResult &) = default;
    int value = 0;
};

struct CopiedArgument {
    CopiedArgument() = default;
    __attribute__((noinline)) CopiedArgument(const CopiedArgument &other) : value(other.value) { ++g_shared; }
    CopiedArgument &operator=(const CopiedArgument &) = default;
    int value = 0;
};

} // namespace

Q_DECLARE_METATYPE(CopiedArgument)

namespace {

__attribute__((noinline)) void leakInTimerSlot()
{
    char *block = new char[96];
    std::memset(block, 1, 96);
    g_lastBlock = block;
    g_lastBlock = nullptr;  // the only reference is gone
}

// Qt allocates these for the caller, who owns them from then on.
__attribute__((noinline)) void leakFromMetaTypeCreate()
{
    const QString text = QStringLiteral("made by QMetaType for the caller");
    g_lastBlock = QMetaType::create(QMetaType::QString, &text);
    g_lastBlock = nullptr;
}

__attribute__((noinline)) void leakFromRunnableCreate()
{
    g_lastBlock = QRunnable::create([] { ++g_shared; });  // never started, never deleted
    g_lastBlock = nullptr;
}

// A block freed three calls down and read afterwards: the report's "freed by" stack must
// reach the outer two.  The count after each call keeps the calls from becoming jumps.
volatile int g_calls = 0;

__attribute__((noinline)) void dropBlock(char *block)
{
    delete[] block;
    g_calls = g_calls + 1;
}

__attribute__((noinline)) void releaseBlock(char *block)
{
    dropBlock(block);
    g_calls = g_calls + 1;
}

__attribute__((noinline)) void useAfterFree()
{
    char *block = new char[32];
    std::memset(block, 1, 32);
    g_lastBlock = block;
    releaseBlock(block);
    std::printf("%d\n", static_cast<char *>(g_lastBlock)[3]);
}

__attribute__((noinline)) void raceInRunAndWait()
{
    QTimer bump;
    bump.setInterval(1);
    QObject::connect(&bump, &QTimer::timeout, [] { ++g_shared; });
    bump.start();
    runAndWait([] {
        for (int i = 0; i < 50; ++i) {
            ++g_shared;
            sleepMs(1);
        }
    });
}

__attribute__((noinline)) void raceInLambdaSlot()
{
    QThread worker;
    QObject target;
    target.moveToThread(&worker);
    worker.start();
    for (int i = 0; i < 50; ++i) {
        QMetaObject::invokeMethod(&target, [] { ++g_shared; }, Qt::QueuedConnection);
        ++g_shared;
        sleepMs(1);
    }
    worker.quit();
    worker.wait();
}

__attribute__((noinline)) void raceInCallOnce()
{
    static std::once_flag once;
    Contender contender;
    std::call_once(once, bumpInCallOnceBody);
}

// The pool's one thread is busy, so the work is still queued when the waiter asks for it,
// and Qt runs it on the waiting thread.
__attribute__((noinline)) void raceInWorkRunByTheWaiter()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    std::atomic<bool> occupied{false};
    std::atomic<bool> release{false};
    pool->start([&occupied, &release] {
        occupied = true;
        while (!release)
            sleepMs(1);
    });
    while (!occupied)
        sleepMs(1);
    {
        Contender contender;
        pendara::PoolRun<void> run(bumpInWorkTheWaiterRuns);
        run.waitForFinished();
    }
    release = true;
    pool->waitForDone();
}

__attribute__((noinline)) void raceInResultStoreCopy()
{
    Contender contender;
    QFuture<CopiedResult> future = QtConcurrent::run([] { return CopiedResult(); });
    future.waitForFinished();
}

__attribute__((noinline)) void raceInVariantCopy()
{
    Contender contender;
    const CopiedArgument argument;
    for (int i = 0; i < 20; ++i) {
        const QVariant copy = QVariant::fromValue(argument);
        sleepMs(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray fault = argc > 1 ? QByteArray(argv[1]) : QByteArray("none");
    static const std::map<QByteArray, void (*)()> faults = {
        {"none", [] {}},
        {"leak-in-timer-slot", leakInTimerSlot},
        {"leak-from-metatype-create", leakFromMetaTypeCreate},
        {"leak-from-runnable-create", leakFromRunnableCreate},
        {"use-after-free", useAfterFree},
        {"race-in-runandwait", raceInRunAndWait},
        {"race-in-lambda-slot", raceInLambdaSlot},
        {"race-in-call-once", raceInCallOnce},
        {"race-in-work-run-by-the-waiter", raceInWorkRunByTheWaiter},
        {"race-in-result-store-copy", raceInResultStoreCopy},
        {"race-in-variant-copy", raceInVariantCopy},
    };
    const auto found = faults.find(fault);
    if (found == faults.end()) {
        std::fprintf(stderr, "unknown fault \"%s\"\n", fault.constData());
        return 2;
    }
    QTimer::singleShot(0, &app, [&] {
        found->second();
        app.quit();
    });
    return app.exec();
}
