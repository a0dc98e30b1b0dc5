// Time from a jog key press (a touch on the virtual key panel's key) to the simulated
// controller receiving the jog command, and from the release to the stop, in the PC layout
// at the program's default log level: first with the program idle, then under a flood of
// 10,000 message-bar entries a second from a worker thread, as the controller side sends
// them, with the message bar open so that its lines are drawn.  A last phase has the controller take 3 s over every jog stop: the key is released
// and the emergency stop tapped 100 ms later, and the times from the release to the stop
// reaching the controller and from the tap to the emergency request are taken.  A hanging
// phase has the controller never answer the jog stop: the time from the release to the
// enabling's end reaching the controller is taken (goal: worst below 1200 ms).  The touches
// come from a thread of their own through the window system interface, as a touch screen
// driver delivers them, so the time the GUI thread is busy before the event reaches the
// window is counted.  The stop of each press is the next jog call: each phase checks that it
// is the release of the axis and direction pressed, and that it came after the release: a
// stop before its release is counted as a fault and left out of the times (it would score
// about 0 ms).  Prints median, 99th percentile and worst
// of each; goals: release ->
// stop worst below 50 ms under the flood, emergency tap -> request worst below 200 ms with
// the slow controller.  Run by hand:
//   PENDARA_SANDBOX=/tmp/bench ./benchmarks/bench_JogLatency [presses per phase] [slow rounds]

#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "BenchEnvironment.h"
#include "QmlScriptEngine.h"
#include "TextureAtlas.h"
#include "LoadAverage.h"
#include "LogLevelFile.h"
#include "PanelWindow.h"

#include <HoldToRunLine.h>

#include <TarvixLog/PrintInfo.h>

#include <QApplication>
#include <QThread>
#include <QTouchDevice>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace paneltest;

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Waits (on the touch thread) until the jog service has been called `count` times in all.
double msUntilJogCalls(int count, Clock::time_point from)
{
    while (sim::callCount("IJogService::jog") < count)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

struct Phase {
    std::vector<double> press, release;
    int wrongStops = 0; // jog calls after a press that were not the release of its axis
    int earlyStops = 0; // stops that reached the controller before their release: a fault, not timed
};

// The jog calls from the given index on, in pairs: each press ("axis,dir,1") followed by the
// release of the same axis and direction ("axis,dir,0"); the pairs that are not.
int wrongStops(std::size_t firstJog)
{
    std::vector<QStringList> jogs;
    for (const sim::Call &call : sim::calls())
        if (call.name == "IJogService::jog" && !call.signal)
            jogs.push_back(QString::fromStdString(call.args).remove(QLatin1Char(' ')).split(QLatin1Char(',')));
    int wrong = 0;
    for (std::size_t i = firstJog; i + 1 < jogs.size(); i += 2) {
        const QStringList &press = jogs[i], &release = jogs[i + 1];
        const bool pair = press.size() == 3 && release.size() == 3 && press.at(2) == QLatin1String("1")
                          && release.at(2) == QLatin1String("0") && press.at(0) == release.at(0)
                          && press.at(1) == release.at(1);
        wrong += pair ? 0 : 1;
    }
    return wrong;
}

// `global`: the key's centre in screen coordinates.
void touch(QWindow *window, QTouchDevice *device, QPointF global, Qt::TouchPointState state)
{
    QWindowSystemInterface::TouchPoint point;
    point.id = 0;
    point.state = state;
    point.area = QRectF(global - QPointF(2, 2), QSizeF(4, 4));
    point.normalPosition = QPointF(0.5, 0.5);
    point.pressure = state == Qt::TouchPointReleased ? 0 : 1;
    QWindowSystemInterface::handleTouchEvent(window, device, {point});
}

Phase run(QWindow *window, QTouchDevice *device, QPointF at, int rounds)
{
    Phase phase;
    const std::size_t firstJog = std::size_t(sim::callCount("IJogService::jog"));
    for (int i = 0; i < rounds; ++i) {
        const int before = sim::callCount("IJogService::jog");
        Clock::time_point t = Clock::now();
        touch(window, device, at, Qt::TouchPointPressed);
        phase.press.push_back(msUntilJogCalls(before + 1, t));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));   // the operator's hold
        // A stop already there came before its release: no time of a stop would be one.
        const bool early = sim::callCount("IJogService::jog") > before + 1;
        t = Clock::now();
        touch(window, device, at, Qt::TouchPointReleased);
        const double ms = msUntilJogCalls(before + 2, t);
        if (early)
            ++phase.earlyStops;
        else
            phase.release.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (i % 50 == 0)
            sim::update([](sim::State &s) { s.joints[0] = 0; });   // stay inside the range
    }
    phase.wrongStops = wrongStops(firstJog);
    return phase;
}

// Waits (on the touch thread) until the operation has been called `count` times in all.
double msUntilCalls(const char *name, int count, Clock::time_point from)
{
    while (sim::callCount(name) < count)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

struct SlowPhase {
    std::vector<double> release, emergency;
    int earlyStops = 0;
};

// The controller takes `stopMs` over each jog stop; the emergency stop is tapped 100 ms
// after the release, and tapped off again once the slow stop is done.
SlowPhase runSlow(QWindow *window, QTouchDevice *device, QPointF key, QPointF emergency, int rounds, int stopMs,
                  HoldToRunLine *line)
{
    SlowPhase phase;
    for (int i = 0; i < rounds; ++i) {
        const int jogs = sim::callCount("IJogService::jog");
        touch(window, device, key, Qt::TouchPointPressed);
        msUntilJogCalls(jogs + 1, Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // answered, held
        sim::script("IJogService::jog").delay(stopMs);
        const int taps = sim::callCount("IControlService::setEmergencyStop");
        const bool early = sim::callCount("IJogService::jog") > jogs + 1;
        Clock::time_point t = Clock::now();
        touch(window, device, key, Qt::TouchPointReleased);
        const double ms = msUntilJogCalls(jogs + 2, t);
        if (early)
            ++phase.earlyStops;
        else
            phase.release.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t = Clock::now();
        touch(window, device, emergency, Qt::TouchPointPressed);
        phase.emergency.push_back(msUntilCalls("IControlService::setEmergencyStop", taps + 1, t));
        touch(window, device, emergency, Qt::TouchPointReleased);
        // The slow stop ends; the emergency stop is tapped off for the next round.
        while (!sim::state().emergencyStop || !line->idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sim::script("IJogService::jog").clear();
        touch(window, device, emergency, Qt::TouchPointPressed);
        touch(window, device, emergency, Qt::TouchPointReleased);
        while (sim::state().emergencyStop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sim::update([](sim::State &s) { s.joints[0] = 0; });
    }
    return phase;
}

// The controller never answers the jog stop (until the round lets it go): the time from the
// release to the enabling's end reaching the controller, which the escalation's clock counts
// from the release whatever the worker is blocked in.
struct HangingPhase {
    std::vector<double> ended;
    int earlyEnds = 0; // enablings ended before the release: a fault, not timed
};

HangingPhase runHanging(QWindow *window, QTouchDevice *device, QPointF key, int rounds, HoldToRunLine *line,
                        QObject *alarm)
{
    HangingPhase phase;
    for (int i = 0; i < rounds; ++i) {
        const int jogs = sim::callCount("IJogService::jog");
        touch(window, device, key, Qt::TouchPointPressed);
        msUntilJogCalls(jogs + 1, Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // answered, held
        sim::script("IJogService::jog").block();
        const int enables = sim::callCount("IControlService::setEnable");
        const bool early = sim::callCount("IJogService::jog") > jogs + 1;
        const Clock::time_point t = Clock::now();
        touch(window, device, key, Qt::TouchPointReleased);
        const double ms = msUntilCalls("IControlService::setEnable", enables + 1, t);
        if (early)
            ++phase.earlyEnds;
        else
            phase.ended.push_back(ms);
        // The stop is let go, taken, and the enabling is back for the next round.
        sim::script("IJogService::jog").release();
        sim::script("IJogService::jog").clear();
        while (!line->idle() || !line->overdueStops().isEmpty() || sim::state().enabled)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QMetaObject::invokeMethod(alarm, "close", Qt::BlockingQueuedConnection);
        sim::update([](sim::State &s) {
            s.enabled = true;
            s.joints[0] = 0;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return phase;
}

void reportEarly(int count, const char *what)
{
    std::printf("  %s before its release (faults, left out of the times): %d%s\n", what, count,
                count == 0 ? "" : "  (FAULT)");
}

void reportHanging(const HangingPhase &phase)
{
    const std::vector<double> &ended = phase.ended;
    std::printf("controller never answering the jog stop, %zu rounds timed\n", ended.size());
    std::printf("  release -> enabling ended at the controller: median %.2f ms, worst %.2f ms%s\n",
                percentile(ended, 0.5), percentile(ended, 1.0),
                percentile(ended, 1.0) < 1200 ? "" : "  (goal: worst below 1200 ms)");
    reportEarly(phase.earlyEnds, "stops or ends of the enabling at the controller");
}

void reportSlow(const SlowPhase &p, int stopMs)
{
    std::printf("controller taking %d ms over each jog stop, %zu rounds timed\n", stopMs, p.release.size());
    std::printf("  release -> stop at the controller: median %.2f ms, worst %.2f ms\n", percentile(p.release, 0.5),
                percentile(p.release, 1.0));
    std::printf("  emergency tap -> request:          median %.2f ms, worst %.2f ms%s\n", percentile(p.emergency, 0.5),
                percentile(p.emergency, 1.0), percentile(p.emergency, 1.0) < 200 ? "" : "  (goal: worst below 200 ms)");
    reportEarly(p.earlyStops, "stops at the controller");
}

void report(const char *name, const Phase &p)
{
    std::printf("%s, %zu presses\n", name, p.press.size());
    std::printf("  press -> jog command: median %.2f ms, p99 %.2f ms, worst %.2f ms\n", percentile(p.press, 0.5),
                percentile(p.press, 0.99), percentile(p.press, 1.0));
    std::printf("  release -> stop:      median %.2f ms, p99 %.2f ms, worst %.2f ms%s\n", percentile(p.release, 0.5),
                percentile(p.release, 0.99), percentile(p.release, 1.0),
                percentile(p.release, 1.0) < 50 ? "" : "  (goal: worst below 50 ms)");
    std::printf("  stops that were not the release of the axis pressed: %d\n", p.wrongStops);
    reportEarly(p.earlyStops, "stops at the controller");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("PENDARA_IS_PENDANT", "0");
    bench::useBuildTreeQmlDefaults();
    if (qEnvironmentVariableIsEmpty("PENDARA_SANDBOX"))
        qputenv("PENDARA_SANDBOX", "/tmp/pendara-bench-jog");
    // As the program starts: its scripts interpreted, its texture atlas, its attributes, then
    // its fonts and its text rendering.
    Pendara::useQmlInterpreter();
    Pendara::useSmallTextureAtlas();
    Pendara::setApplicationAttributes();
    QApplication app(argc, argv);
    Pendara::setUpApplicationText(nullptr);
    bench::printLoadAverage("before");
    ShellTest::Shell shell;
    if (!startWindow(shell, {}, Pendara::kDefaultLogLevel)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int slowRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    constexpr int kSlowStopMs = 3000;
    QQuickItem *key = item("jogHold_moveXPostive");
    HoldToRunLine *line = HoldToRunLine::instance();
    const QPointF emergencyAt = rootWindow()->mapToGlobal(centreOf(item("emergencyArea")));
    QTouchDevice *device = QTest::createTouchDevice();
    QWindow *win = rootWindow();
    const QPointF at = win->mapToGlobal(centreOf(key));

    Phase idle, flooded;
    SlowPhase slow;
    HangingPhase hanging;
    QObject *alarm = item("holdToRunAlarmBox");
    std::atomic<bool> flooding{false};
    std::atomic<bool> finished{false};
    QThread *flood = QThread::create([&] {
        constexpr int kPerSecond = 10000;
        while (!flooding)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QElapsedTimer sent;
        sent.start();
        for (long i = 0; flooding; ++i) {
            TarvixLog::PrintInfo::getInstance()->addPendingMessage(TarvixLog::PrintInfo::InfoType(i % 3),
                                                                   "flood {} entry " + std::to_string(i));
            if (i % 100 == 99)
                while (flooding && sent.elapsed() < qint64(i + 1) * 1000 / kPerSecond)
                    QThread::usleep(200);
        }
    });
    // The message bar open, as an operator who watches the messages has it; on the GUI thread.
    std::atomic<bool> barOpen{false};
    auto openBar = [&] {
        QMetaObject::invokeMethod(&app, [&barOpen] {
            QQuickItem *bar = item("printInfoBar");
            if (bar && !bar->isVisible())
                QMetaObject::invokeMethod(contextObject("_printInfo"), "changePrintInfoBarVisible");
        }, Qt::BlockingQueuedConnection);
        for (int i = 0; i < 200 && !barOpen; ++i) {
            QMetaObject::invokeMethod(&app, [&barOpen] {
                QQuickItem *bar = item("printInfoBar");
                barOpen = bar && bar->isVisible();
            }, Qt::BlockingQueuedConnection);
            if (!barOpen)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    QThread *touches = QThread::create([&] {
        idle = run(win, device, at, rounds);
        openBar();
        flooding = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));   // the flood under way
        flooded = run(win, device, at, rounds);
        flooding = false;
        slow = runSlow(win, device, at, emergencyAt, slowRounds, kSlowStopMs, line);
        hanging = runHanging(win, device, at, slowRounds, line, alarm);
        finished = true;
    });
    flood->start();
    touches->start();
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &app, [&] {
        if (finished)
            app.quit();
    });
    done.start(50);
    app.exec();
    touches->wait();
    flooding = false;
    flood->wait();
    delete touches;
    delete flood;

    std::printf("jog key latency, PC layout, log level %d\n", Pendara::kDefaultLogLevel);
    report("idle", idle);
    report(barOpen ? "under a flood of 10,000 messages/s, message bar open"
                   : "under a flood of 10,000 messages/s (the message bar did NOT open)", flooded);
    reportSlow(slow, kSlowStopMs);
    reportHanging(hanging);
    std::printf("missing stops recorded by the controller: %d\n", int(violations().size()));
    bench::printLoadAverage("after");
    shell.stop();
    return idle.earlyStops + flooded.earlyStops + slow.earlyStops + hanging.earlyEnds == 0 ? 0 : 1;
}
