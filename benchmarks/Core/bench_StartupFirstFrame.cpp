// Time from the start of the process to what the operator waits for: the first frame of the
// boot screen and the first frame of the home page (the simulated controller answering at
// once), against the first frame of the floor: a minimal Qt Quick window in a program of its
// own that links only Qt, with the same application attributes and application class
// (bench_MinimalWindow). Each sample is a fresh process, as start-up only happens once per
// process. Prints the medians, the ratios to the floor and the load average. The program runs
// in the working folder when that holds its layout files, else in the build's program folder.
//
//   bench_StartupFirstFrame [runs]      (default 5; runs offscreen unless a display is set)

#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "BenchProcess.h"
#include "CMainWindow.h"
#include "InitLog.h"
#include "ProgramFolders.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer g_sinceStart;

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

QQuickWindow* firstWindow(QQmlApplicationEngine* engine)
{
    return engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
}

bool shown(QQuickWindow* window, const char* name)
{
    auto* item = qobject_cast<QQuickItem*>(window->findChild<QObject*>(QLatin1String(name)));
    return item && item->isVisible();
}

// Prints the milliseconds to the first frame that holds the boot screen and to the first that
// holds the home page, then quits. A frame counts from the moment it was on screen.
int reportBootAndHome(QQmlApplicationEngine* engine)
{
    QQuickWindow* window = firstWindow(engine);
    if (!window)
        return 1;
    double boot = -1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, &boot] {
        const double now = g_sinceStart.nsecsElapsed() / 1e6;
        if (boot < 0 && shown(window, "bootFrame"))
            boot = now;
        if (boot >= 0 && shown(window, "mainItem") && shown(window, "homeFrame")) {
            std::printf("%.3f %.3f\n", boot, now);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    }, Qt::QueuedConnection);
    // Frames keep coming while the boot screen shows its progress; afterwards one more frame
    // is asked for, so that the one that shows the home page is seen.
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, window, &QQuickWindow::update);
    frames.start(16);
    QTimer::singleShot(60000, [window] {
        std::fprintf(stderr, "the home page was not shown within 60 s (boot screen %s)\n",
                     shown(window, "bootFrame") ? "shown" : "never shown");
        QCoreApplication::exit(2);
    });
    return QCoreApplication::exec();
}

int runPendara(int argc, char** argv)
{
    QTemporaryDir logs;
    TarvixLog::knobs::setLogFolder((logs.path() + QStringLiteral("/log/")).toStdString());
    pendaraInitResources();
    if (!initLog())
        return 1;
    setLogLevel(2);
    // The simulated controller connects at once, so that the home page follows the boot.
    sim::Config config = sim::defaultConfig();
    config.state.link = 0;
    sim::configure(config);
    if (!g_pContext->InitContext())
        return 1;
    qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
    Pendara::useModulesBesideProgram(Pendara::programFolder(argv[0]));
    Pendara::setApplicationAttributes();
    QApplication app(argc, argv);
    Pendara::setUpApplicationText(nullptr);
    CMainWindow window;
    window.init();
    return reportBootAndHome(qobject_cast<QQmlApplicationEngine*>(g_pContext->GetQmlEngin()));
}

} // namespace

int main(int argc, char** argv)
{
    g_sinceStart.start();
    if (argc > 1 && QByteArray(argv[1]) == "--pendara")
        return runPendara(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString workingFolder = bench::programWorkingFolder(PENDARA_BENCH_BIN_DIR);
    if (workingFolder.isEmpty())
        return 1;
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_MinimalWindow");
    if (!QFile::exists(floor)) {
        std::fprintf(stderr, "the floor program %s is missing: build the benchmarks\n", qPrintable(floor));
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    }
    const QByteArray loadBefore = loadAverage();
    // Samples by column: the minimal window's first frame; the boot screen's and the home page's.
    std::vector<std::vector<double>> samples(3);
    for (int i = 0; i < runs; ++i) {
        for (const char* mode : {"--minimal", "--pendara"}) {
            const bool minimal = qstrcmp(mode, "--minimal") == 0;
            QProcess child;
            QProcessEnvironment childEnv = env;
            // The floor is a plain Qt Quick window: no input method of the program's.
            if (minimal)
                childEnv.remove(QStringLiteral("QT_IM_MODULE"));
            child.setProcessEnvironment(childEnv);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.setWorkingDirectory(workingFolder);
            if (minimal)
                child.start(floor, {QStringLiteral("--first-frame")});
            else
                child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
            const bool ended = child.waitForFinished(90000);
            if (!ended || child.exitCode() != 0) {
                std::fprintf(stderr, "%s: run %d failed: %s\n", minimal ? "floor" : "program", i,
                             !ended ? "it did not end within 90 s"
                                    : qPrintable(QStringLiteral("exit code %1 (its messages are above)")
                                                     .arg(child.exitCode())));
                return 1;
            }
            const QList<QByteArray> fields =
                child.readAllStandardOutput().trimmed().split('\n').last().trimmed().split(' ');
            if (fields.size() != (minimal ? 1 : 2)) {
                std::fprintf(stderr, "%s: run %d printed no time\n", mode, i);
                return 1;
            }
            for (int f = 0; f < fields.size(); ++f)
                samples[size_t(minimal ? 0 : 1 + f)].push_back(fields.at(f).toDouble());
        }
    }
    const double peer = bench::median(samples[0]);
    const char* names[3] = {"floor window, first frame", "boot screen, first frame", "home page, first frame"};
    for (int c = 0; c < 3; ++c) {
        const double m = bench::median(samples[size_t(c)]);
        std::printf("%-28s %9.1f ms (median of %d, min %.1f, max %.1f)", names[c], m, runs,
                    *std::min_element(samples[size_t(c)].begin(), samples[size_t(c)].end()),
                    *std::max_element(samples[size_t(c)].begin(), samples[size_t(c)].end()));
        if (c > 0)
            std::printf("; %.2f times the floor", m / peer);
        std::printf("\n");
    }
    std::printf("the home page includes the boot screen's pause of one second after the connection\n");
    std::printf("load average (1, 5, 15 min): %s before, %s after\n", loadBefore.constData(), loadAverage().constData());
    return 0;
}
