// Time from the start of the process to the first frame of the boot screen and to the body
// being shown (the home page), with the simulated controller answering at once, and the
// process's memory at the home page beside that of a minimal window in a process with the
// program's application attributes. Run by hand from a prepared working folder (the build's
// bin folder; the QML modules and plug-ins are found beside it):
//   cd build/bin && PENDARA_SANDBOX=/tmp/bench ../benchmarks/bench_BootTimes [runs]
// Each run is a fresh copy of this program, so every figure includes the whole start-up.

#include "BenchProcess.h"
#include "CMainWindow.h"
#include "InitLog.h"
#include "ProgramFolders.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer g_clock;

int runOnce()
{
    initLog();
    sim::Config config = sim::defaultConfig();
    config.state.link = 0;
    sim::configure(config);
    g_pContext->InitContext();
    pendaraInitResources();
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
            // The home page has drawn itself; then the memory it holds.
            QTimer::singleShot(1000, [bodyShown, &bootFrame] {
                const bench::ProcessMemory memory = bench::processMemory();
                std::printf("%lld %lld %.1f %.1f\n", bootFrame, bodyShown, memory.rssMiB, memory.pssMiB);
                QCoreApplication::exit(0);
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
            std::printf("%.1f %.1f\n", memory.rssMiB, memory.pssMiB);
            QCoreApplication::exit(0);
        });
    });
    return QCoreApplication::exec();
}

// Starts this program once more in the given mode; its last output line, split in fields.
QList<QByteArray> runChild(const QString &mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BENCH_CHILD"), mode);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForFinished(90000) || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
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
    std::vector<double> boot, body, rss, pss, minimalRss, minimalPss;
    for (int i = 0; i < runs; ++i) {
        const QList<QByteArray> fields = runChild(QStringLiteral("boot"));
        const QList<QByteArray> minimal = runChild(QStringLiteral("minimal"));
        if (fields.size() != 4 || minimal.size() != 2) {
            std::fprintf(stderr, "run %d failed\n", i);
            continue;
        }
        boot.push_back(fields.at(0).toDouble());
        body.push_back(fields.at(1).toDouble());
        rss.push_back(fields.at(2).toDouble());
        pss.push_back(fields.at(3).toDouble());
        minimalRss.push_back(minimal.at(0).toDouble());
        minimalPss.push_back(minimal.at(1).toDouble());
    }
    using bench::median;
    std::printf("runs %zu: first boot-screen frame %.0f ms, body shown %.0f ms (medians)\n", boot.size(),
                median(boot), median(body));
    std::printf("memory at the home page: RSS %.1f MiB, PSS %.1f MiB; minimal window with the same "
                "attributes: RSS %.1f MiB, PSS %.1f MiB; ratio RSS %.2f, PSS %.2f (medians)\n",
                median(rss), median(pss), median(minimalRss), median(minimalPss),
                median(rss) / median(minimalRss), median(pss) / median(minimalPss));
    return boot.empty() ? 1 : 0;
}
