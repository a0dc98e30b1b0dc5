// Time from the start of the process to the first frame on screen: the program's start-up
// (loggers, context, application attributes, fonts, main window controller, root QML)
// against a minimal Qt Quick window in a process with the same application attributes and
// application class. Each sample is a fresh process, as start-up only happens once per
// process.
//
//   bench_StartupFirstFrame [runs]      (default 10; runs offscreen unless a display is set)

#include "AppFonts.h"
#include "BenchProcess.h"
#include "CMainWindow.h"
#include "InitLog.h"
#include "ProgramFolders.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <TarvixLog/Knobs.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer g_sinceStart;

// Prints the milliseconds to the first frame of the engine's first window, then quits.
int reportFirstFrame(QQmlApplicationEngine* engine)
{
    auto* window = engine->rootObjects().isEmpty() ? nullptr
                                                   : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::printf("%.3f\n", g_sinceStart.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
    return QCoreApplication::exec();
}

int runMinimal(int argc, char** argv)
{
    bench::setMinimalWindowAttributes();
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    bench::loadMinimalWindow(engine);
    return reportFirstFrame(&engine);
}

int runPendara(int argc, char** argv)
{
    QTemporaryDir logs;
    TarvixLog::knobs::setLogFolder((logs.path() + QStringLiteral("/log/")).toStdString());
    pendaraInitResources();
    if (!initLog())
        return 1;
    setLogLevel(2);
    if (!g_pContext->InitContext())
        return 1;
    qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
    Pendara::useModulesBesideProgram(Pendara::programFolder(argv[0]));
    Pendara::setApplicationAttributes();
    QApplication app(argc, argv);
    Pendara::registerApplicationFonts(nullptr);
    Pendara::setApplicationDefaultFont();
    Pendara::setApplicationTextRendering();
    CMainWindow window;
    window.init();
    return reportFirstFrame(qobject_cast<QQmlApplicationEngine*>(g_pContext->GetQmlEngin()));
}

} // namespace

int main(int argc, char** argv)
{
    g_sinceStart.start();
    if (argc > 1 && QByteArray(argv[1]) == "--minimal")
        return runMinimal(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--pendara")
        return runPendara(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    }
    for (const char* mode : {"--minimal", "--pendara"}) {
        std::vector<double> samples;
        for (int i = 0; i < runs; ++i) {
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
            if (!child.waitForFinished(20000) || child.exitCode() != 0) {
                std::fprintf(stderr, "%s: run %d failed\n", mode, i);
                return 1;
            }
            const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
            bool ok = false;
            samples.push_back(lines.last().trimmed().toDouble(&ok));
            if (!ok) {
                std::fprintf(stderr, "%s: run %d printed no time\n", mode, i);
                return 1;
            }
        }
        std::printf("%-10s first frame after %8.2f ms (median of %d, min %.2f, max %.2f)\n", mode + 2,
                    bench::median(samples), runs, *std::min_element(samples.begin(), samples.end()),
                    *std::max_element(samples.begin(), samples.end()));
    }
    return 0;
}
