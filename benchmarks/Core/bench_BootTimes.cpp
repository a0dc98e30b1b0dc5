// Time from the start of the process to the first frame of the boot screen and to the body
// being shown (the home page), with the simulated controller answering at once, and the
// process's memory at the home page beside that of the floor: a minimal window in a program
// of its own that links only Qt, with the program's application attributes (bench_MinimalWindow),
// by kind of memory. Offscreen with the software scene graph, and again on an X server under
// xvfb-run when that is installed. Run by hand from a prepared working folder (the build's bin
// folder; the QML modules and plug-ins are found beside it):
//   cd build/bin && PENDARA_SANDBOX=/tmp/bench ../benchmarks/bench_BootTimes [runs]
// Each run is a fresh copy of each program, so every figure includes the whole start-up. The
// machine's load average is printed before and after.

#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "BenchProcess.h"
#include "ProgramFontRegions.h"
#include "CMainWindow.h"
#include "InitLog.h"
#include "ProgramFolders.h"
#include "Resources.h"
#include "TextureAtlas.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/PrintInfo.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
QString g_workingFolder;

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

// The memory by kind as the children print it: five fields.
QByteArray kindsLine()
{
    const bench::MemoryByKind k = bench::memoryByKind(bench::programFontRegions());
    return QByteArray::number(k.heap, 'f', 1) + ' ' + QByteArray::number(k.qmlEngine, 'f', 1) + ' '
           + QByteArray::number(k.fonts, 'f', 1) + ' ' + QByteArray::number(k.libraries, 'f', 1) + ' '
           + QByteArray::number(k.other, 'f', 1);
}

// Shows each first-level page of the body once, the home page between two, and prints what
// making it cost: the showing call's time and the memory it added, with a frame drawn after it.
void makeEachPage(QQuickWindow *root)
{
    QObject *frame = root->findChild<QObject *>(QStringLiteral("bodyFrame"));
    QObject *view = root->findChild<QObject *>(QStringLiteral("mainView"));
    if (!frame || !view)
        return;
    const QVariantList model = frame->property("pageModel").toList();
    for (int i = 0; i < model.size(); ++i) {
        const QString title = model.at(i).toMap().value(QStringLiteral("title")).toString();
        const double before = bench::processMemory().rssMiB;
        QElapsedTimer call;
        call.start();
        QVariant shown;
        QMetaObject::invokeMethod(view, "switchWindowsByName", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, title));
        const double ms = call.nsecsElapsed() / 1e6;
        // Its first frame, and the sub-pages of a group that load after it.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::fprintf(stderr, "page %2d %-12s made in %7.1f ms, %+6.1f MiB%s\n", i, qPrintable(title), ms,
                     bench::processMemory().rssMiB - before, shown.toBool() ? "" : " (not shown)");
        QMetaObject::invokeMethod(view, "showHome");
    }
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
    Pendara::setUpApplicationText(nullptr);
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
    // With BENCH_PAGES set, after the memory at the home page was read: each first-level page
    // of the body made by showing it, on standard error with the time the showing call took
    // (the page is made on it) and what the page added to the memory.
    const bool perPage = qEnvironmentVariableIsSet("BENCH_PAGES");
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto *main = qobject_cast<QQuickItem *>(root->findChild<QObject *>(QStringLiteral("mainItem")));
        if (main && main->isVisible()) {
            const qint64 bodyShown = g_clock.elapsed();
            // With BENCH_SHOT set to a PNG path, a picture of the home page with the message
            // bar open over it, taken after the memory was read: what the operator sees.
            const QString shot = qEnvironmentVariable("BENCH_SHOT");
            // The home page has drawn itself; then the memory it holds.
            QTimer::singleShot(1000, [bodyShown, &bootFrame, shot, root, perPage] {
                const bench::ProcessMemory memory = bench::processMemory();
                std::printf("%lld %lld %.1f %.1f %s\n", bootFrame, bodyShown, memory.rssMiB, memory.pssMiB,
                            kindsLine().constData());
                std::fflush(stdout);
                if (perPage)
                    makeEachPage(root);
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
            std::fprintf(stderr, "the home page was not shown within 60 s\n");
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    return QCoreApplication::exec();
}

// How a child runs: offscreen with the software scene graph, or on an X server of its own
// (xvfb-run) with the scene graph Qt picks there.
struct Platform {
    const char *name;
    QString wrapper;   // empty: the child is started directly
};

// The floor program beside this one.
QString floorProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_MinimalWindow");
}

// Starts this program once more in the given mode, or the floor for "minimal"; its last output
// line, split in fields.
QList<QByteArray> runChild(const Platform &platform, const QString &mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BENCH_CHILD"), mode);
    const bool floor = mode == QLatin1String("minimal");
    // The floor is a plain Qt Quick window: no input method of the program's.
    if (floor)
        env.remove(QStringLiteral("QT_IM_MODULE"));
    const QString program = floor ? floorProgram() : QCoreApplication::applicationFilePath();
    const QStringList arguments = floor ? QStringList{QStringLiteral("--memory")} : QStringList();
    if (platform.wrapper.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setWorkingDirectory(g_workingFolder);
    if (platform.wrapper.isEmpty())
        child.start(program, arguments);
    else
        child.start(platform.wrapper, QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                                  QStringLiteral("-screen 0 800x480x24"), program}
                                          + arguments);
    if (!child.waitForFinished(90000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s (%s) %s\n", floor ? "the floor" : "the program", qPrintable(mode),
                     child.state() != QProcess::NotRunning ? "did not end within 90 s"
                                                           : qPrintable(QStringLiteral("ended with exit code %1")
                                                                            .arg(child.exitCode())));
        return {};
    }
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
        // As the program starts: its input context, its modules, its texture atlas, its
        // attributes.
        qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
        Pendara::useModulesBesideProgram(Pendara::programFolder(argv[0]));
        Pendara::useSmallTextureAtlas();
        Pendara::setApplicationAttributes();
        QApplication app(argc, argv);
        return runOnce();
    }

    QCoreApplication app(argc, argv);
    if (!QFile::exists(floorProgram())) {
        std::fprintf(stderr, "the floor program %s is missing: build the benchmarks\n", qPrintable(floorProgram()));
        return 1;
    }
    g_workingFolder = bench::programWorkingFolder(PENDARA_BENCH_BIN_DIR);
    if (g_workingFolder.isEmpty())
        return 1;
    std::printf("load average (1, 5, 15 min) before: %s\n", loadAverage().constData());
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
        std::printf("%s: memory at the home page: RSS %.1f MiB, PSS %.1f MiB; floor (minimal window linking only Qt, same "
                    "attributes): RSS %.1f MiB, PSS %.1f MiB; ratio RSS %.2f, PSS %.2f (medians)\n",
                    platform.name, p[0], p[1], m[0], m[1], p[0] / m[0], p[1] / m[1]);
        std::printf("%s: resident by kind (MiB, program / minimal): heap and anonymous %.1f / %.1f, "
                    "QML engine %.1f / %.1f, fonts %.1f / %.1f, libraries %.1f / %.1f, other %.1f / %.1f\n",
                    platform.name, p[2], m[2], p[3], m[3], p[4], m[4], p[5], m[5], p[6], m[6]);
    }
    std::printf("load average (1, 5, 15 min) after: %s; the machine may be shared with other work\n",
                loadAverage().constData());
    return measured ? 0 : 1;
}
