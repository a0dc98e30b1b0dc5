// The message bar of the real program window under a flood: 10,000 entries a second for 10 s,
// queued from a thread of their own as the controller side would, delivered by the print-info
// channel's thread, shown by the running shell (its main window, its QML, its proxies, against
// the simulated controller) with the message bar open, as an operator who watches the
// messages has it. Each flood runs in a fresh copy of this program, set up as the program
// sets itself up (its attributes, fonts and text rendering), started after the boot as the
// operator would meet it: the boot's own idle-time work (the glyph warm-up) is over, and
// nothing before the flood has shown the flood's texts (Chinese words, codes, numbers).
// For each flood: the largest number of entries the bar held, the process's peak resident
// memory, the longest gap between two frames and when it fell, and apart from it the most CPU
// time the GUI thread and the drawing thread spent between two frames (on a loaded machine a
// gap also holds the time a thread waited for a processor, which those leave out). Then how
// many floods kept every gap under 50 ms, the medians, the load average and the scene graph
// that drew (the software one, or OpenGL with its renderer, and its render loop).
// Goal: bounded memory, longest gap under 50 ms in every flood; it exits non-zero when missed.
// Run by hand, offscreen with the software scene graph by default, or on X (xvfb-run,
// QT_QPA_PLATFORM=xcb):
//   PENDARA_SANDBOX=/tmp/bench ./benchmarks/bench_MessageFlood [floods] [seconds]

#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "BenchEnvironment.h"
#include "QmlScriptEngine.h"
#include "TextureAtlas.h"
#include "LoadAverage.h"
#include "LogLevelFile.h"
#include "PanelWindow.h"

#include "Proxy/CPrintInfoBar.h"

#include <TarvixLog/PrintInfo.h>

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdio>
#include <string>
#include <vector>

#include <pthread.h>
#include <time.h>

using namespace paneltest;

namespace {

constexpr int kPerSecond = 10000;
constexpr qint64 kGoalMs = 50;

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

// The scene graph drawing the window, asked on the thread that draws it.
std::string sceneGraphInUse(QQuickWindow *window)
{
    const bool ownThread = QThread::currentThread() != window->thread();
    std::string out;
    if (QOpenGLContext *gl = QOpenGLContext::currentContext()) {
        const auto *renderer = reinterpret_cast<const char *>(gl->functions()->glGetString(GL_RENDERER));
        out = std::string("OpenGL (") + (renderer ? renderer : "?") + ")";
    } else {
        out = "software";
    }
    return out + (ownThread ? ", render loop on its own thread" : ", render loop on the GUI thread");
}

// The flood's entry i: words, codes and numbers of a controller's messages.
std::string floodText(long i)
{
    static const char *const kWords[] = {"伺服报警", "轴超出软限位", "通讯超时", "程序运行中断", "示教器电量低",
                                         "急停按下", "控制器已连接", "焊接电流异常", "外部轴未使能", "碰撞检测触发"};
    const long n = i % long(std::size(kWords));
    return std::string(kWords[n]) + " E-" + std::to_string(1000 + (i * 37) % 9000) + " 轴" + std::to_string(1 + i % 6)
           + " 行 " + std::to_string(i) + " 值 " + std::to_string(double(i % 1000) / 8.0);
}

// What one flood measured; printed by the copy that ran it as one line of "key=value".
struct Flood
{
    qint64 longestGap = -1;
    qint64 longestGapAt = 0;  // ms after the flood began, at the gap's end
    int gapsOverGoal = 0;
    int frames = 0;
    double longestGapGuiCpu = 0, longestGapRenderCpu = 0;
    double mostGuiCpu = 0, mostRenderCpu = 0;
    int largest = 0;
    long peakKiB = -1;
    // The glyph warm-up before it, in idle time: how long its strip stood, the frames drawn
    // meanwhile, their longest gap and the most CPU time between two of them.
    qint64 warmUpMs = -1, warmUpGap = 0;
    int warmUpFrames = 0;
    double warmUpGui = 0, warmUpRender = 0;
};

// One flood in this process: the shell up, past its boot and its idle-time work, the bar
// open, then the flood. 0 when it ran.
int runOneFlood(int seconds)
{
    ShellTest::Shell shell;
    if (!startWindow(shell, {}, Pendara::kDefaultLogLevel)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    QQuickWindow *window = rootWindow();
    // The GUI thread's own clock, readable from the render thread of a threaded scene graph.
    clockid_t guiCpuClock{};
    if (pthread_getcpuclockid(pthread_self(), &guiCpuClock) != 0)
        guiCpuClock = CLOCK_THREAD_CPUTIME_ID;
    Flood flood;
    // The boot's idle-time work is over before the operator's first burst of messages: the
    // strip has drawn its last line and gone (it starts a while after the boot). Its frames
    // are measured too: it must leave the operator's input its turn.
    QObject *warmUp = ShellTest::find(QStringLiteral("glyphWarmUp"));
    if (!warmUp) {
        std::fprintf(stderr, "no glyph warm-up\n");
        return 1;
    }
    QElapsedTimer warmUpClock;
    qint64 warmUpLast = -1;
    double warmUpCpu = 0, warmUpRenderCpu = 0;
    const auto warmUpFrame = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!warmUp->property("active").toBool())
            return;
        if (!warmUpClock.isValid())
            warmUpClock.start();
        const qint64 now = warmUpClock.elapsed();
        const double cpu = threadCpuMs(guiCpuClock);
        const double renderCpu = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
        if (warmUpLast >= 0) {
            flood.warmUpGap = std::max(flood.warmUpGap, now - warmUpLast);
            flood.warmUpGui = std::max(flood.warmUpGui, cpu - warmUpCpu);
            flood.warmUpRender = std::max(flood.warmUpRender, renderCpu - warmUpRenderCpu);
        }
        ++flood.warmUpFrames;
        warmUpLast = now;
        warmUpCpu = cpu;
        warmUpRenderCpu = renderCpu;
    }, Qt::DirectConnection);
    if (!QTest::qWaitFor([&] { return warmUp->property("done").toBool(); }, 60000)) {
        std::fprintf(stderr, "the glyph warm-up did not run and end\n");
        return 1;
    }
    QObject::disconnect(warmUpFrame);
    flood.warmUpMs = warmUpClock.isValid() ? warmUpClock.elapsed() : -1;
    auto *proxy = qobject_cast<CPrintInfoBar *>(contextObject("_printInfo"));
    QQuickItem *bar = item("printInfoBar");
    if (!proxy || !bar)
        return 1;
    if (!bar->isVisible())
        QMetaObject::invokeMethod(proxy, "changePrintInfoBarVisible");
    if (!QTest::qWaitFor([&] { return bar->isVisible(); }, 10000)) {
        std::fprintf(stderr, "the message bar did not open\n");
        return 1;
    }
    // Frames keep coming, so that a gap measures the threads and not an idle scene.
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, window, [window] { window->update(); });
    animate.start(16);
    QTest::qWait(500);

    // What draws: told once, from the thread that draws.
    std::string graph;
    std::once_flag toldGraph;
    QObject::connect(window, &QQuickWindow::beforeRendering, window, [&] {
        std::call_once(toldGraph, [&] { graph = sceneGraphInUse(window); });
    }, Qt::DirectConnection);
    QElapsedTimer clock;
    qint64 lastFrame = -1;
    double lastCpu = 0, lastRenderCpu = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!clock.isValid())
            return;
        const qint64 now = clock.elapsed();
        const double cpu = threadCpuMs(guiCpuClock);
        const double renderCpu = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
        if (lastFrame >= 0) {
            if (now - lastFrame > flood.longestGap) {
                flood.longestGap = now - lastFrame;
                flood.longestGapAt = now;
                flood.longestGapGuiCpu = cpu - lastCpu;
                flood.longestGapRenderCpu = renderCpu - lastRenderCpu;
            }
            flood.mostGuiCpu = std::max(flood.mostGuiCpu, cpu - lastCpu);
            flood.mostRenderCpu = std::max(flood.mostRenderCpu, renderCpu - lastRenderCpu);
            flood.gapsOverGoal += now - lastFrame >= kGoalMs ? 1 : 0;
        }
        ++flood.frames;
        lastFrame = now;
        lastCpu = cpu;
        lastRenderCpu = renderCpu;
        flood.largest = std::max(flood.largest, proxy->entryCount());
    }, Qt::DirectConnection);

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
    (void)QTest::qWaitFor([&] {
        return done && TarvixLog::PrintInfo::getInstance()->pendingCount() == 0 && clock.elapsed() > seconds * 1000 + 1000;
    }, seconds * 1000 + 60000);
    producer->wait();
    delete producer;
    animate.stop();
    flood.peakKiB = residentPeakKiB();
    QObject::disconnect(window, &QQuickWindow::frameSwapped, window, nullptr);
    QObject::disconnect(window, &QQuickWindow::beforeRendering, window, nullptr);
    std::printf("graph %s\n", graph.c_str());
    std::printf("flood longestGap=%lld at=%lld over=%d frames=%d gapGui=%.1f gapRender=%.1f mostGui=%.1f "
                "mostRender=%.1f largest=%d peakKiB=%ld warmUpMs=%lld warmUpFrames=%d warmUpGap=%lld warmUpGui=%.1f "
                "warmUpRender=%.1f\n",
                static_cast<long long>(flood.longestGap), static_cast<long long>(flood.longestGapAt),
                flood.gapsOverGoal, flood.frames, flood.longestGapGuiCpu, flood.longestGapRenderCpu, flood.mostGuiCpu,
                flood.mostRenderCpu, flood.largest, flood.peakKiB, static_cast<long long>(flood.warmUpMs),
                flood.warmUpFrames, static_cast<long long>(flood.warmUpGap), flood.warmUpGui, flood.warmUpRender);
    std::fflush(stdout);
    shell.stop();
    return 0;
}

// What the copy said of its scene graph.
QByteArray graphOf(const QByteArray &output)
{
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith("graph "))
            return line.mid(6);
    return QByteArray();
}

bool parseFlood(const QByteArray &output, Flood &flood)
{
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("flood "))
            continue;
        QMap<QByteArray, QByteArray> values;
        for (const QByteArray &pair : line.mid(6).split(' ')) {
            const int at = pair.indexOf('=');
            if (at > 0)
                values.insert(pair.left(at), pair.mid(at + 1));
        }
        flood.longestGap = values.value("longestGap", "-1").toLongLong();
        flood.longestGapAt = values.value("at").toLongLong();
        flood.gapsOverGoal = values.value("over").toInt();
        flood.frames = values.value("frames").toInt();
        flood.longestGapGuiCpu = values.value("gapGui").toDouble();
        flood.longestGapRenderCpu = values.value("gapRender").toDouble();
        flood.mostGuiCpu = values.value("mostGui").toDouble();
        flood.mostRenderCpu = values.value("mostRender").toDouble();
        flood.largest = values.value("largest").toInt();
        flood.peakKiB = values.value("peakKiB", "-1").toLong();
        flood.warmUpMs = values.value("warmUpMs", "-1").toLongLong();
        flood.warmUpFrames = values.value("warmUpFrames").toInt();
        flood.warmUpGap = values.value("warmUpGap").toLongLong();
        flood.warmUpGui = values.value("warmUpGui").toDouble();
        flood.warmUpRender = values.value("warmUpRender").toDouble();
        return flood.longestGap >= 0;
    }
    return false;
}

template <typename T>
double median(std::vector<T> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
    const bool one = argc > 1 && qstrcmp(argv[1], "--one") == 0;
    const int floods = !one && argc > 1 ? std::max(1, atoi(argv[1])) : 12;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    if (one) {
        bench::useBuildTreeQmlDefaultsOrTheCallersPlatform();
        // As the program starts: its input context, its scripts interpreted, its attributes,
        // then its fonts and its text rendering, which decides how the bar's glyphs are made
        // and kept.
        qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
        Pendara::useQmlInterpreter();
        Pendara::useSmallTextureAtlas();
        Pendara::setApplicationAttributes();
        QApplication app(argc, argv);
        Pendara::setUpApplicationText(nullptr);
        return runOneFlood(seconds);
    }

    QCoreApplication app(argc, argv);
    const QString sandbox = qEnvironmentVariableIsEmpty("PENDARA_SANDBOX") ? QStringLiteral("/tmp/pendara-bench-flood")
                                                                          : qEnvironmentVariable("PENDARA_SANDBOX");
    std::printf("message flood in the program window: %d entries/s for %d s, %d floods, each in a fresh copy (%s)\n",
                kPerSecond, seconds, floods,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qgetenv("QT_QPA_PLATFORM").constData());
    bench::printLoadAverage("before");
    std::vector<Flood> results;
    QByteArray graph;
    int failed = 0;
    for (int i = 0; i < floods; ++i) {
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString folder = sandbox + QStringLiteral("/flood-") + QString::number(i);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        environment.insert(QStringLiteral("PENDARA_SANDBOX"), folder);
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--one"), QString::number(seconds)});
        Flood flood;
        const bool finished = copy.waitForFinished(seconds * 1000 + 180000);
        const QByteArray output = copy.readAllStandardOutput();
        if (graph.isEmpty())
            graph = graphOf(output);
        if (!finished || copy.exitCode() != 0 || !parseFlood(output, flood)) {
            copy.kill();
            copy.waitForFinished();
            std::printf("  flood %2d: FAILED\n", i + 1);
            ++failed;
            continue;
        }
        QDir(folder).removeRecursively();
        std::printf("  flood %2d: longest gap %4lld ms, %5lld ms after the start (GUI %.1f ms, drawing %.1f ms of CPU "
                    "in it); %d of %d gaps >= %lld ms; most CPU between frames: GUI %.1f, drawing %.1f ms; "
                    "largest %d entries; peak %ld KiB\n",
                    i + 1, static_cast<long long>(flood.longestGap), static_cast<long long>(flood.longestGapAt),
                    flood.longestGapGuiCpu, flood.longestGapRenderCpu, flood.gapsOverGoal, std::max(flood.frames - 1, 0),
                    static_cast<long long>(kGoalMs), flood.mostGuiCpu, flood.mostRenderCpu, flood.largest,
                    flood.peakKiB);
        std::printf("            before it the glyph warm-up: %lld ms, %d frames, longest gap %lld ms, most CPU "
                    "between frames: GUI %.1f, drawing %.1f ms\n",
                    static_cast<long long>(flood.warmUpMs), flood.warmUpFrames,
                    static_cast<long long>(flood.warmUpGap), flood.warmUpGui, flood.warmUpRender);
        std::fflush(stdout);
        results.push_back(flood);
    }
    std::vector<qint64> gaps;
    std::vector<long> peaks;
    std::vector<qint64> warmUps, warmUpGaps;
    std::vector<double> mostCpu;
    int underGoal = 0, inFirstHalfSecond = 0, largest = 0;
    for (const Flood &flood : results) {
        gaps.push_back(flood.longestGap);
        peaks.push_back(flood.peakKiB);
        warmUps.push_back(flood.warmUpMs);
        warmUpGaps.push_back(flood.warmUpGap);
        mostCpu.push_back(std::max(flood.mostGuiCpu, flood.mostRenderCpu));
        underGoal += flood.longestGap < kGoalMs ? 1 : 0;
        inFirstHalfSecond += flood.longestGapAt <= 500 ? 1 : 0;
        largest = std::max(largest, flood.largest);
    }
    std::printf("floods with every gap under %lld ms: %d of %d%s\n", static_cast<long long>(kGoalMs), underGoal,
                floods, failed ? " (failed floods counted as missing the goal)" : "");
    std::printf("longest gap: median %.0f ms, worst %.0f ms; in the flood's first half second in %d of %zu\n",
                median(gaps), gaps.empty() ? -1.0 : double(*std::max_element(gaps.begin(), gaps.end())),
                inFirstHalfSecond, results.size());
    // A gap far longer than the CPU time in it is the machine's load, not the program's work.
    std::printf("most CPU time of one thread between two frames: median %.1f ms, worst %.1f ms; under %lld ms in "
                "%ld of %zu floods\n", median(mostCpu),
                mostCpu.empty() ? -1.0 : *std::max_element(mostCpu.begin(), mostCpu.end()),
                static_cast<long long>(kGoalMs),
                static_cast<long>(std::count_if(mostCpu.begin(), mostCpu.end(), [](double ms) { return ms < kGoalMs; })),
                mostCpu.size());
    std::printf("largest number of entries held: %d (bound %d: past %d the oldest go in steps of %d); peak resident "
                "memory median %.0f KiB\n", largest, CPrintInfoBar::kMaxEntries + CPrintInfoBar::kTrimStep,
                CPrintInfoBar::kMaxEntries, CPrintInfoBar::kTrimStep, median(peaks));
    std::printf("glyph warm-up: median %.0f ms; its longest gap between frames: median %.0f ms, worst %.0f ms\n",
                median(warmUps), median(warmUpGaps),
                warmUpGaps.empty() ? -1.0 : double(*std::max_element(warmUpGaps.begin(), warmUpGaps.end())));
    std::printf("drawn by: %s\n", graph.isEmpty() ? "(not told)" : graph.constData());
    bench::printLoadAverage("after");
    // Missed when a flood failed, kept a gap of the goal or longer, or held more entries than
    // the bar's bound.
    const bool bounded = largest <= CPrintInfoBar::kMaxEntries + CPrintInfoBar::kTrimStep;
    const bool met = failed == 0 && underGoal == floods && bounded;
    std::printf("goal (every gap under %lld ms in every flood, entries within the bound): %s\n",
                static_cast<long long>(kGoalMs), met ? "met" : "MISSED");
    return met ? 0 : 1;
}
