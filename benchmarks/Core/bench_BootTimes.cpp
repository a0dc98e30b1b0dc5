// Time from the start of the process to the first frame of the boot screen and to the body
// being shown, with the simulated controller answering at once. Run by hand from a prepared
// working folder (the build's bin folder):
//   cd build/bin && QML2_IMPORT_PATH=../qml QT_PLUGIN_PATH=../plugins PENDARA_SANDBOX=/tmp/bench \
//       ../benchmarks/bench_BootTimes [runs]
// Each run is a fresh copy of this program, so every figure includes the whole start-up.

#include "CMainWindow.h"
#include "InitLog.h"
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
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto *main = qobject_cast<QQuickItem *>(root->findChild<QObject *>(QStringLiteral("mainItem")));
        if (main && main->isVisible()) {
            std::printf("%lld %lld\n", bootFrame, g_clock.elapsed());
            QCoreApplication::exit(0);
        } else if (g_clock.elapsed() > 60000) {
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BENCH_CHILD"))
        return runOnce();

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<double> boot, body;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BENCH_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(90000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", i);
            continue;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (fields.size() != 2)
            continue;
        boot.push_back(fields.at(0).toDouble());
        body.push_back(fields.at(1).toDouble());
    }
    auto median = [](std::vector<double> values) {
        if (values.empty())
            return -1.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("runs %zu: first boot-screen frame %.0f ms, body shown %.0f ms (medians)\n", boot.size(),
                median(boot), median(body));
    return boot.empty() ? 1 : 0;
}
