// The message bar under a flood: 10,000 entries a second for 10 s, queued from a thread of
// their own as the controller side would, delivered by the print-info channel's thread, shown
// by the real QML bar in a window. Reports the largest number of entries the bar held, the
// process's peak resident memory, the longest gap between two frames of the GUI thread and,
// apart from it, the most CPU time the GUI thread spent between two frames: on a loaded
// machine a gap also holds the time the thread waited for a processor, which the second
// figure leaves out; the same for the thread that draws, and what both spent in the longest gap.
// The load average is printed beside them. The process has the program's application
// attributes, fonts and text rendering. The warm-up shows the bar full of lines in every state
// the flood's frames have; the flood then brings texts the warm-up did not show (Chinese
// words, codes, numbers), as a real one does.
// Goal: bounded memory, longest gap under 50 ms. Run by hand (xvfb-run for a real window).

#include "Proxy/CPrintInfoBar.h"
#include "Proxy/CTranslator.h"
#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "InitLog.h"
#include "ProgramFolders.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QTextCodec>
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
#include <string>
#include <vector>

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

// The flood's entry i: words, codes and numbers of a controller's messages, none of which the
// warm-up showed.
std::string floodText(long i)
{
    static const char *const kWords[] = {"伺服报警", "轴超出软限位", "通讯超时", "程序运行中断", "示教器电量低",
                                         "急停按下", "控制器已连接", "焊接电流异常", "外部轴未使能", "碰撞检测触发"};
    const long n = i % long(std::size(kWords));
    return std::string(kWords[n]) + " E-" + std::to_string(1000 + (i * 37) % 9000) + " 轴" + std::to_string(1 + i % 6)
           + " 行 " + std::to_string(i) + " 值 " + std::to_string(double(i % 1000) / 8.0);
}

// Text the program shows long before a flood: Chinese characters none of the flood's words
// holds, in lines of 40.
std::vector<std::string> warmUpLines(int count)
{
    std::string floodChars;
    for (long i = 0; i < 10; ++i)
        floodChars += floodText(i);
    const QString flood = QString::fromStdString(floodChars);
    QTextCodec *gb2312 = QTextCodec::codecForName("GB2312");
    std::vector<std::string> lines;
    QString line;
    for (uint code = 0x4E00; code <= 0x9FA5 && int(lines.size()) < count; ++code) {
        const QChar ch(code);
        if (flood.contains(ch) || (gb2312 && !gb2312->canEncode(ch)))
            continue;
        line += ch;
        if (line.size() == 40) {
            lines.push_back(line.toStdString());
            line.clear();
        }
    }
    return lines;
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
    // The QML modules and plug-ins beside the program, as the program finds its own.
    Pendara::useModulesBesideProgram(Pendara::programFolder(argv[0]));
    Pendara::setApplicationAttributes();
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    constexpr int kPerSecond = 10000;

    TarvixLog::knobs::registerAllMetaTypes();
    initLog();
    sim::configure(sim::defaultConfig());
    g_pContext->InitContext();
    pendaraInitResources();
    Pendara::registerApplicationFonts(nullptr);
    QFont font(Pendara::defaultFontFamily());
    font.setWeight(QFont::Normal);
    QGuiApplication::setFont(font);
    Pendara::setApplicationTextRendering();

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

    // Keep frames coming, so that a gap measures the GUI thread and not an idle scene; from the
    // warm-up on, so that the warm-up draws the bar in every state the flood's frames have.
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, [&] { window.update(); bar->setOpacity(bar->opacity() > 0.99 ? 0.98 : 1.0); });
    animate.start(16);

    // The bar has shown lines before the flood, as it has in the program long before one: more
    // lines than it shows, so that it scrolls as in the flood, of each type, with every digit,
    // the time and its colon, and Chinese text the flood does not bring, each line drawn. The
    // process's first text (fonts, glyph caches and their growth) is then not the flood's.
    std::vector<std::string> warm{"entry 0123456789 E- . :"};
    for (const std::string &line : warmUpLines(60))
        warm.push_back(line);
    while (warm.size() < 60)
        warm.push_back(warm.front());
    QElapsedTimer warmUp;
    warmUp.start();
    for (std::size_t i = 0; i < warm.size(); ++i) {
        TarvixLog::PrintInfo::getInstance()->addPendingMessage(TarvixLog::PrintInfo::InfoType(i % 3), warm[i]);
        QElapsedTimer line;
        line.start();
        while ((bar->property("lineCount").toInt() < int(i) + 1 || line.elapsed() < 40) && line.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    while (warmUp.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The GUI thread's own clock, readable from the render thread of a threaded scene graph.
    clockid_t guiCpuClock{};
    if (pthread_getcpuclockid(pthread_self(), &guiCpuClock) != 0)
        guiCpuClock = CLOCK_THREAD_CPUTIME_ID;
    QElapsedTimer clock;
    qint64 lastFrame = -1;
    qint64 longestGap = 0;
    qint64 longestGapAt = 0; // ms after the flood's start, at the gap's end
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
                longestGapAt = now;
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

    const QByteArray loadBefore = loadAverage();
    std::atomic<bool> done{false};
    QThread *producer = QThread::create([&] {
        QElapsedTimer sent;
        sent.start();
        const int total = seconds * kPerSecond;
        for (int i = 0; i < total; ++i) {
            TarvixLog::PrintInfo::getInstance()->addPendingMessage(TarvixLog::PrintInfo::InfoType(i % 3),
                                                                   floodText(i));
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
    std::printf("  largest number of entries held: %d (bound %d: past %d the oldest go in steps of %d)\n", largest,
                CPrintInfoBar::kMaxEntries + CPrintInfoBar::kTrimStep, CPrintInfoBar::kMaxEntries,
                CPrintInfoBar::kTrimStep);
    std::printf("  peak resident memory: %ld KiB\n", residentPeakKiB());
    std::printf("  longest gap between two frames: %lld ms (goal < 50 ms, ratio %.2f); %d of %d gaps at 50 ms or more\n",
                static_cast<long long>(longestGap), longestGap / 50.0, gapsOverGoal, std::max(frames - 1, 0));
    std::printf("  the longest gap ended %lld ms after the flood began\n", static_cast<long long>(longestGapAt));
    std::printf("  CPU time in the longest gap: GUI thread %.1f ms, drawing thread %.1f ms (the rest: waiting for a "
                "processor)\n", longestGapGuiCpu, longestGapRenderCpu);
    std::printf("  most CPU time between two frames: GUI thread %.1f ms, drawing thread %.1f ms\n", mostCpu,
                mostRenderCpu);
    std::printf("  load average (1, 5, 15 min): %s before, %s after\n", loadBefore.constData(),
                loadAverage().constData());
    return 0;
}
