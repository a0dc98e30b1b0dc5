// The message bar under a flood: 10,000 entries a second for 10 s, queued from a thread of
// their own as the controller side would, delivered by the print-info channel's thread, shown
// by the real QML bar in a window. Reports the largest number of entries the bar held, the
// process's peak resident memory, and the longest gap between two frames of the GUI thread.
// Goal: bounded memory, longest gap under 50 ms. Run by hand (xvfb-run for a real window).

#include "Proxy/CPrintInfoBar.h"
#include "Proxy/CTranslator.h"
#include "InitLog.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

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

    QElapsedTimer clock;
    qint64 lastFrame = -1;
    qint64 longestGap = 0;
    int largest = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.elapsed();
        if (lastFrame >= 0)
            longestGap = std::max(longestGap, now - lastFrame);
        lastFrame = now;
        largest = std::max(largest, proxy.entryCount());
    }, Qt::DirectConnection);
    // Keep frames coming, so that a gap measures the GUI thread and not an idle scene.
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, [&] { window.update(); bar->setOpacity(bar->opacity() > 0.99 ? 0.98 : 1.0); });
    animate.start(16);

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
    std::printf("  longest gap between two frames: %lld ms (goal < 50 ms)\n", static_cast<long long>(longestGap));
    return 0;
}
