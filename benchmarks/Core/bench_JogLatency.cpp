// Time from a jog key press (a synthesized touch on the virtual key panel's key) to the
// simulated controller receiving the jog command, and from the release to the stop.
// 1,000 presses in the PC layout; prints median and worst of each.  Run by hand:
//   PENDARA_SANDBOX=/tmp/bench ./benchmarks/bench_JogLatency

#include "PanelWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTouchDevice>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace paneltest;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Waits, handling events, until the jog service has been called `count` times in all.
double waitForJogCalls(int count, const QElapsedTimer &clock)
{
    while (sim::callCount("IJogService::jog") < count)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("PENDARA_IS_PENDANT", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QML2_IMPORT_PATH"))
        qputenv("QML2_IMPORT_PATH", PENDARA_BENCH_QML_DIR);
    if (qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"))
        qputenv("QT_PLUGIN_PATH", PENDARA_BENCH_PLUGIN_DIR);
    if (qEnvironmentVariableIsEmpty("PENDARA_SANDBOX"))
        qputenv("PENDARA_SANDBOX", "/tmp/pendara-bench-jog");
    QGuiApplication app(argc, argv);
    std::unique_ptr<CMainWindow> window;
    if (!startWindow(window)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    QQuickItem *key = item("jogHold_moveXPostive");
    QTouchDevice *touch = QTest::createTouchDevice();
    const QPoint at = centreOf(key);
    std::vector<double> press, release;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    for (int i = 0; i < rounds; ++i) {
        const int before = sim::callCount("IJogService::jog");
        QElapsedTimer clock;
        clock.start();
        QTest::touchEvent(rootWindow(), touch).press(0, at, rootWindow());
        press.push_back(waitForJogCalls(before + 1, clock));
        clock.restart();
        QTest::touchEvent(rootWindow(), touch).release(0, at, rootWindow());
        release.push_back(waitForJogCalls(before + 2, clock));
        if (i % 100 == 0)
            sim::update([](sim::State &s) { s.joints[0] = 0; });   // stay inside the range
    }
    std::printf("presses: %d\npress -> jog command: median %.3f ms, worst %.3f ms\n"
                "release -> stop: median %.3f ms, worst %.3f ms\nviolations: %d\n",
                rounds, median(press), *std::max_element(press.begin(), press.end()), median(release),
                *std::max_element(release.begin(), release.end()), int(violations().size()));
    window.reset();
    return 0;
}
