// The message bar under a flood: 10,000 entries a second for 10 s, queued from a thread of
// their own as the controller side would, delivered by the print-info channel's thread, shown
// by the real QML bar in a window. Reports the largest number of entries the bar held, the
// process's peak resident memory, the longest gap between two frames of the GUI thread and,
// apart from it, the most CPU time the GUI thread spent between two frames: on a loaded
// machine a gap also holds the time the thread waited for a processor, which the second
// figure leaves out; the same for the thread that draws, and what both spent in the longest gap.
// The load average is printed beside them.
// Goal: bounded memory, longest gap under 50 ms. Run by hand (xvfb-run for a real window).

#include "Proxy/CPrintInfoBar.h"
#include "Proxy/CTranslator.h"
#include "InitLog.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include <pthread.h>
#include <time.h>

namespace {

long residentPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// CPU time of the given thread so far, in ms.
double threadCpuMs(clockid_t clock)
{
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return 0;
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    constexpr int kPerSecond = 10000;

    TarvixLog::knobs::registerAllMetaTypes();
    initLog();
    sim::configure(sim::defaultConfig());
    g_pContext->InitContext();
    pendaraInitResources();

    CTranslator translator;
    CPrintInfoBar proxy;
    QQmlComponent component(g_pContext->GetQmlEngin(), QUrl(QStringLiteral("qrc:/Qml/PrintInfoBar.qml")));
    std::unique_ptr<QQuickItem> bar(qobject_cast<QQuickItem *>(component.create()));
    if (!bar) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(800, 480);
    bar->setParentItem(window.contentItem());
    bar->setVisible(true);
    window.show();

    // The bar has shown lines before the flood, as it has in the program long before one: a
    // line of each type with the texts a flood brings (its words, every digit, the time and
    // its colon), so that the process's first text (fonts, glyph caches) is not the flood's.
    for (int type = 0; type < 3; ++type)
        TarvixLog::PrintInfo::getInstance()->addPendingMessage(TarvixLog::PrintInfo::InfoType(type),
                                                               "flood {} entry 0123456789");
    QElapsedTimer warmUp;
    warmUp.start();
    while ((bar->property("lineCount").toInt() < 3 || warmUp.elapsed() < 1000) && warmUp.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The GUI thread's own clock, readable from the render thread of a threaded scene graph.
    clockid_t guiCpuClock{};
    if (pthread_getcpuclockid(pthread_self(), &guiCpuClock) != 0)
        guiCpuClock = CLOCK_THREAD_CPUTIME_ID;
    QElapsedTimer clock;
    qint64 lastFrame = -1;
    qint64 longestGap = 0;
    double lastCpu = 0;
    double mostCpu = 0;
    // The same for the thread that draws (the one that sends frameSwapped): glyphs, textures.
    double lastRenderCpu = 0;
    double mostRenderCpu = 0;
    // The gap that was longest, and what the two threads spent in it.
    double longestGapGuiCpu = 0;
    double longestGapRenderCpu = 0;
    int frames = 0;
    int gapsOverGoal = 0;
    int largest = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.elapsed();
        const double cpu = threadCpuMs(guiCpuClock);
        const double renderCpu = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
        if (lastFrame >= 0) {
            if (now - lastFrame > longestGap) {
                longestGap = now - lastFrame;
                longestGapGuiCpu = cpu - lastCpu;
                longestGapRenderCpu = renderCpu - lastRenderCpu;
            }
            mostCpu = std::max(mostCpu, cpu - lastCpu);
            mostRenderCpu = std::max(mostRenderCpu, renderCpu - lastRenderCpu);
            gapsOverGoal += now - lastFrame >= 50 ? 1 : 0;
        }
        ++frames;
        lastFrame = now;
        lastCpu = cpu;
        lastRenderCpu = renderCpu;
        largest = std::max(largest, proxy.entryCount());
    }, Qt::DirectConnection);
    // Keep frames coming, so that a gap measures the GUI thread and not an idle scene.
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, [&] { window.update(); bar->setOpacity(bar->opacity() > 0.99 ? 0.98 : 1.0); });
    animate.start(16);

    const QByteArray loadBefore = loadAverage();
    std::atomic<bool> done{false};
    QThread *producer = QThread::create([&] {
        QElapsedTimer sent;
        sent.start();
        const int total = seconds * kPerSecond;
        for (int i = 0; i < total; ++i) {
            TarvixLog::PrintInfo::getInstance()->addPendingMessage(TarvixLog::PrintInfo::InfoType(i % 3),
                                                                   "flood {} entry " + std::to_string(i));
            if (i % 100 == 99)
                while (sent.elapsed() < qint64(i + 1) * 1000 / kPerSecond)
                    QThread::usleep(200);
        }
        done = true;
    });
    clock.start();
    producer->start();
    QTimer finish;
    QObject::connect(&finish, &QTimer::timeout, [&] {
        if (done && TarvixLog::PrintInfo::getInstance()->pendingCount() == 0 && clock.elapsed() > seconds * 1000 + 1000)
            app.quit();
    });
    finish.start(100);
    app.exec();
    producer->wait();
    delete producer;

    std::printf("message flood: %d entries/s for %d s\n", kPerSecond, seconds);
    std::printf("  largest number of entries held: %d (bound %d)\n", largest, CPrintInfoBar::kMaxEntries);
    std::printf("  peak resident memory: %ld KiB\n", residentPeakKiB());
    std::printf("  longest gap between two frames: %lld ms (goal < 50 ms, ratio %.2f); %d of %d gaps at 50 ms or more\n",
                static_cast<long long>(longestGap), longestGap / 50.0, gapsOverGoal, std::max(frames - 1, 0));
    std::printf("  CPU time in the longest gap: GUI thread %.1f ms, drawing thread %.1f ms (the rest: waiting for a "
                "processor)\n", longestGapGuiCpu, longestGapRenderCpu);
    std::printf("  most CPU time between two frames: GUI thread %.1f ms, drawing thread %.1f ms\n", mostCpu,
                mostRenderCpu);
    std::printf("  load average (1, 5, 15 min): %s before, %s after\n", loadBefore.constData(),
                loadAverage().constData());
    return 0;
}
