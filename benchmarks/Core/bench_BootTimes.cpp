// Time from the start of the process to the first frame of the boot screen and to the body
// being shown (the home page), with the simulated controller answering at once, and the
// process's memory at the home page beside that of a minimal window in a process with the
// program's application attributes (the shared setApplicationAttributes), by kind of memory.
// Offscreen with the software scene graph, and again on an X server under xvfb-run when that
// is installed. Run by hand from a prepared working folder (the build's bin folder; the QML
// modules and plug-ins are found beside it):
//   cd build/bin && PENDARA_SANDBOX=/tmp/bench ../benchmarks/bench_BootTimes [runs]
// Each run is a fresh copy of this program, so every figure includes the whole start-up.

#include "AppFonts.h"
#include "BenchProcess.h"
#include "CMainWindow.h"
#include "InitLog.h"
#include "ProgramFolders.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/PrintInfo.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlContext>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer g_clock;

// The memory by kind as the children print it: five fields.
QByteArray kindsLine()
{
    const bench::MemoryByKind k = bench::memoryByKind();
    return QByteArray::number(k.heap, 'f', 1) + ' ' + QByteArray::number(k.qmlEngine, 'f', 1) + ' '
           + QByteArray::number(k.fonts, 'f', 1) + ' ' + QByteArray::number(k.libraries, 'f', 1) + ' '
           + QByteArray::number(k.other, 'f', 1);
}

int runOnce()
{
    initLog();
    sim::Config config = sim::defaultConfig();
    config.state.link = 0;
    sim::configure(config);
    g_pContext->InitContext();
    pendaraInitResources();
    // The program's own fonts and default font, as it sets them before its main window.
    Pendara::registerApplicationFonts(nullptr);
    Pendara::setApplicationDefaultFont();
    Pendara::setApplicationTextRendering();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    CMainWindow window;
    window.init();
    auto *engine = qobject_cast<QQmlApplicationEngine *>(g_pContext->GetQmlEngin());
    auto *root = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
    if (!root)
        return 1;
    qint64 bootFrame = -1;
    QObject::connect(root, &QQuickWindow::frameSwapped, root, [&]() {
        if (bootFrame < 0 && root->findChild<QObject *>(QStringLiteral("bootFrame")))
            bootFrame = g_clock.elapsed();
    });
    // With BENCH_PAGES set, the memory after each page of the body has loaded, on standard
    // error: what each page holds from the start.
    const bool perPage = qEnvironmentVariableIsSet("BENCH_PAGES");
    int pagesSeen = -1;
    double lastRss = bench::processMemory().rssMiB;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (perPage) {
            if (QObject *frame = root->findChild<QObject *>(QStringLiteral("bodyFrame"))) {
                const int pages = frame->property("loadCount").toInt() + frame->property("subCount").toInt();
                if (pagesSeen < 0) {
                    // The page model's titles, in loading order.
                    const QVariantList model = frame->property("pageModel").toList();
                    for (int i = 0; i < model.size(); ++i)
                        std::fprintf(stderr, "page %d: %s\n", i,
                                     qPrintable(model.at(i).toMap().value(QStringLiteral("title")).toString()));
                }
                if (pages != pagesSeen) {
                    const double rss = bench::processMemory().rssMiB;
                    std::fprintf(stderr, "pages %3d (first-level %3d): RSS %7.1f MiB (%+6.1f), %d objects\n", pages,
                                 frame->property("loadCount").toInt(), rss, rss - lastRss,
                                 int(root->findChildren<QObject *>().size()));
                    pagesSeen = pages;
                    lastRss = rss;
                }
            }
        }
        auto *main = qobject_cast<QQuickItem *>(root->findChild<QObject *>(QStringLiteral("mainItem")));
        if (main && main->isVisible()) {
            const qint64 bodyShown = g_clock.elapsed();
            if (perPage)
                std::fprintf(stderr, "home page shown: RSS %7.1f MiB, %d objects in the window\n",
                             bench::processMemory().rssMiB, int(root->findChildren<QObject *>().size()));
            // With BENCH_SHOT set to a PNG path, a picture of the home page with the message
            // bar open over it, taken after the memory was read: what the operator sees.
            const QString shot = qEnvironmentVariable("BENCH_SHOT");
            // The home page has drawn itself; then the memory it holds.
            QTimer::singleShot(1000, [bodyShown, &bootFrame, shot, root] {
                const bench::ProcessMemory memory = bench::processMemory();
                std::printf("%lld %lld %.1f %.1f %s\n", bootFrame, bodyShown, memory.rssMiB, memory.pssMiB,
                            kindsLine().constData());
                std::fflush(stdout);
                if (shot.isEmpty()) {
                    QCoreApplication::exit(0);
                    return;
                }
                auto *info = TarvixLog::PrintInfo::getInstance();
                info->addPendingMessage(TarvixLog::PrintInfo::Information, "控制器已连接 flood {} entry 0123456789");
                info->addPendingMessage(TarvixLog::PrintInfo::Warning, "警告：示教器电量低 Warning 42");
                info->addPendingMessage(TarvixLog::PrintInfo::Error, "错误：伺服报警 E-1024 <axis 3>");
                QMetaObject::invokeMethod(g_pContext->GetQmlEngin()->rootContext()->contextProperty(
                                              QStringLiteral("_printInfo")).value<QObject *>(),
                                          "changePrintInfoBarVisible");
                QTimer::singleShot(1500, [shot, root] {
                    root->grabWindow().save(shot);
                    QCoreApplication::exit(0);
                });
            });
            poll.stop();
        } else if (g_clock.elapsed() > 60000) {
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    return QCoreApplication::exec();
}

// The baseline: a minimal window with the program's attributes, measured after its first
// frame and the same settling time.
int runMinimal()
{
    QQmlApplicationEngine engine;
    bench::loadMinimalWindow(engine);
    auto *root = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!root)
        return 1;
    bool measuring = false;
    QObject::connect(root, &QQuickWindow::frameSwapped, root, [&measuring] {
        if (measuring)
            return;
        measuring = true;
        QTimer::singleShot(1000, [] {
            const bench::ProcessMemory memory = bench::processMemory();
            std::printf("%.1f %.1f %s\n", memory.rssMiB, memory.pssMiB, kindsLine().constData());
            QCoreApplication::exit(0);
        });
    });
    return QCoreApplication::exec();
}

// How a child runs: offscreen with the software scene graph, or on an X server of its own
// (xvfb-run) with the scene graph Qt picks there.
struct Platform {
    const char *name;
    QString wrapper;   // empty: the child is started directly
};

// Starts this program once more in the given mode; its last output line, split in fields.
QList<QByteArray> runChild(const Platform &platform, const QString &mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BENCH_CHILD"), mode);
    if (platform.wrapper.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (platform.wrapper.isEmpty())
        child.start(QCoreApplication::applicationFilePath(), QStringList());
    else
        child.start(platform.wrapper, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 800x480x24"),
                                       QCoreApplication::applicationFilePath()});
    if (!child.waitForFinished(90000) || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
}

// The medians of the memory columns from the given field on, over the runs.
std::vector<double> columnMedians(const std::vector<QList<QByteArray>> &runs, int from, int count)
{
    std::vector<double> out;
    for (int c = from; c < from + count; ++c) {
        std::vector<double> values;
        for (const QList<QByteArray> &fields : runs)
            values.push_back(fields.at(c).toDouble());
        out.push_back(bench::median(values));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    const QByteArray mode = qgetenv("BENCH_CHILD");
    if (!mode.isEmpty()) {
        // As the program starts: its input context, its modules, its attributes.
        qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
        Pendara::useModulesBesideProgram(Pendara::programFolder(argv[0]));
        Pendara::setApplicationAttributes();
        QApplication app(argc, argv);
        return mode == "minimal" ? runMinimal() : runOnce();
    }

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<Platform> platforms{{"offscreen", QString()}};
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (!xvfb.isEmpty())
        platforms.push_back({"xvfb", xvfb});
    else
        std::printf("xvfb-run not found: offscreen only\n");
    bool measured = false;
    for (const Platform &platform : platforms) {
        std::vector<QList<QByteArray>> pendara, minimal;
        for (int i = 0; i < runs; ++i) {
            const QList<QByteArray> fields = runChild(platform, QStringLiteral("boot"));
            const QList<QByteArray> baseline = runChild(platform, QStringLiteral("minimal"));
            if (fields.size() != 9 || baseline.size() != 7) {
                std::fprintf(stderr, "%s: run %d failed\n", platform.name, i);
                continue;
            }
            pendara.push_back(fields);
            minimal.push_back(baseline);
        }
        if (pendara.empty())
            continue;
        measured = true;
        const std::vector<double> times = columnMedians(pendara, 0, 2);
        const std::vector<double> p = columnMedians(pendara, 2, 7);
        const std::vector<double> m = columnMedians(minimal, 0, 7);
        std::printf("%s, runs %zu: first boot-screen frame %.0f ms, body shown %.0f ms (medians)\n", platform.name,
                    pendara.size(), times[0], times[1]);
        std::printf("%s: memory at the home page: RSS %.1f MiB, PSS %.1f MiB; minimal window with the same "
                    "attributes: RSS %.1f MiB, PSS %.1f MiB; ratio RSS %.2f, PSS %.2f (medians)\n",
                    platform.name, p[0], p[1], m[0], m[1], p[0] / m[0], p[1] / m[1]);
        std::printf("%s: resident by kind (MiB, program / minimal): heap and anonymous %.1f / %.1f, "
                    "QML engine %.1f / %.1f, fonts %.1f / %.1f, libraries %.1f / %.1f, other %.1f / %.1f\n",
                    platform.name, p[2], m[2], p[3], m[3], p[4], m[4], p[5], m[5], p[6], m[6]);
    }
    return measured ? 0 : 1;
}
