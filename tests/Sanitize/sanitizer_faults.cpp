// Faults made on purpose, one per run, so that the sanitizer suites can show the checkers
// still see the program's own faults through the suppressions of Qt's: a leak made in a
// timer slot, a race in work run through runAndWait, a race in a lambda slot queued to
// another thread.  Each run ends at once; the checker's exit code tells the result.

#include "RunAndWait.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

char *volatile g_lastBlock = nullptr;
int g_shared = 0;  // touched without a lock on purpose

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

__attribute__((noinline)) void leakInTimerSlot()
{
    g_lastBlock = new char[96];
    std::memset(g_lastBlock, 1, 96);
    g_lastBlock = nullptr;  // the only reference is gone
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray fault = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    QTimer::singleShot(0, &app, [&] {
        if (fault == "leak-in-timer-slot")
            leakInTimerSlot();
        else if (fault == "race-in-runandwait")
            raceInRunAndWait();
        else if (fault == "race-in-lambda-slot")
            raceInLambdaSlot();
        else if (fault != "none")
            std::fprintf(stderr, "unknown fault \"%s\"\n", fault.constData());
        app.quit();
    });
    return app.exec();
}
