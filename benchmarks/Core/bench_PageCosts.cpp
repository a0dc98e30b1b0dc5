// What each page of the menu costs: for every first-level page and every page of a group, the
// time from asking for it to the first frame that shows it, and the memory its opening adds to
// the process (RSS and PSS once every load it started has ended: a group's first page brings
// the group's other pages in the background); then, after going home, the time to show it
// again, once every page has been let go of (the body lets go of a page out of sight after a
// while, shortened here to kReleaseMs), so that it is made anew. After the pass, once every
// page has been let go of, the process's memory beside the floor's (bench_MinimalWindow, a Qt
// Quick window in a program that links only Qt), as ratios. The pages are those of the running
// shell (its main window, its QML and proxies, both plug-ins, the simulated controller),
// opened as the home page opens them. With a CPU limit, the pass runs in a copy of this program
// that a CPU cgroup limits to that share of one processor (cgroup v2 "cpu.max" or v1
// "cpu.cfs_quota_us"; needs root), as on the pendant's slower processor; the floor runs
// unlimited. Goals: every first show at most 100 ms at half a core. Offscreen with the
// software scene graph unless QT_QPA_PLATFORM names another platform. Run by hand:
//   PENDARA_SANDBOX=/tmp/bench ./benchmarks/bench_PageCosts [cpu percent of one core]

#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "BenchEnvironment.h"
#include "QmlScriptEngine.h"
#include "BenchProcess.h"
#include "LoadAverage.h"
#include "LogLevelFile.h"
#include "PanelWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QJSValue>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace paneltest;

namespace {

constexpr double kGoalMs = 100;
// The time a page stays made out of sight, shortened from the program's.
constexpr int kReleaseMs = 1000;

QList<QQuickItem *> allItems(QQuickItem *root)
{
    QList<QQuickItem *> out{root};
    for (QQuickItem *child : root->childItems())
        out += allItems(child);
    return out;
}

bool isLoader(QQuickItem *item) { return item->inherits("QQuickLoader"); }

// The loader that holds the page of this title: a sub-page of a group, or a first-level page.
QQuickItem *loaderOf(const QString &title)
{
    for (QQuickItem *item : allItems(rootWindow()->contentItem())) {
        if (!isLoader(item))
            continue;
        if (item->property("subTitle").toString() == title)
            return item;
        const QVariant entry = item->property("entry");
        if (entry.isValid() && !item->property("group").toBool()) {
            const QVariantMap map = entry.value<QJSValue>().isUndefined() ? entry.toMap()
                                                                          : entry.value<QJSValue>().toVariant().toMap();
            if (map.value(QStringLiteral("title")).toString() == title)
                return item;
        }
    }
    return nullptr;
}

bool anyLoading()
{
    for (QQuickItem *item : allItems(rootWindow()->contentItem()))
        if (isLoader(item) && item->property("status").toInt() == 2)
            return true;
    return false;
}

// Waits for the next frame drawn; false when none came.
bool nextFrame()
{
    QSignalSpy swapped(rootWindow(), &QQuickWindow::frameSwapped);
    rootWindow()->update();
    return swapped.wait(10000);
}

// The titles the operator can open from the home page: the first-level pages and the pages
// of every group, in menu order.
QStringList pageTitles()
{
    QObject *frame = ShellTest::find(QStringLiteral("bodyFrame"));
    if (!frame)
        return {};
    QVariant model = frame->property("pageModel");
    if (model.canConvert<QJSValue>())
        model = model.value<QJSValue>().toVariant();
    QStringList titles;
    for (const QVariant &element : model.toList()) {
        const QVariantMap map = element.toMap();
        if (map.contains(QStringLiteral("items"))) {
            for (const QVariant &sub : map.value(QStringLiteral("items")).toList())
                titles << sub.toMap().value(QStringLiteral("title")).toString();
        } else {
            titles << map.value(QStringLiteral("title")).toString();
        }
    }
    return titles;
}

// The CPU time the whole process (every thread) has spent so far, in ms.
double processCpuMs()
{
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Opens the page; the milliseconds to the first frame that shows it, or -1. `cpuMs`, when
// given, gets the CPU time the process spent meanwhile: on a loaded machine the time to the
// frame also holds the time the threads waited for a processor, which this leaves out.
double show(const QString &title, double *cpuMs = nullptr)
{
    QObject *view = ShellTest::find(QStringLiteral("mainView"));
    QElapsedTimer clock;
    const double cpuBefore = processCpuMs();
    clock.start();
    if (!ShellTest::call(view, "openPage", title).toBool())
        return -1;
    const bool ready = QTest::qWaitFor([&] {
        QQuickItem *loader = loaderOf(title);
        return loader && loader->property("status").toInt() == 1 && ShellTest::shown(loader);
    }, 10000);
    if (!ready) {
        QQuickItem *loader = loaderOf(title);
        std::fprintf(stderr, "page %s not shown: %s\n", qPrintable(title),
                     !loader ? "no loader holds it"
                             : qPrintable(QStringLiteral("loader status %1, %2").arg(loader->property("status").toInt())
                                              .arg(ShellTest::shown(loader) ? "shown" : "hidden")));
        return -1;
    }
    if (!nextFrame())
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    if (cpuMs)
        *cpuMs = processCpuMs() - cpuBefore;
    return ms;
}

// Waits until the body has let go of every page and given their memory back; false when
// some page stays made.
bool everyPageLetGo()
{
    QObject *frame = ShellTest::find(QStringLiteral("bodyFrame"));
    if (!QTest::qWaitFor([&] { return ShellTest::call(frame, "madeCount").toInt() == 0; }, 60000)) {
        std::fprintf(stderr, "%d pages stay made\n", ShellTest::call(frame, "madeCount").toInt());
        return false;
    }
    QObject *body = ShellTest::proxy("_body");
    QSignalSpy givenBack(body, SIGNAL(sigPageMemoryGivenBack()));
    QMetaObject::invokeMethod(body, "pagesReleased");
    return givenBack.wait(10000) && nextFrame();
}

void goHome()
{
    ShellTest::call(ShellTest::find(QStringLiteral("mainView")), "openPage", QStringLiteral("首页"));
    nextFrame();
}

struct PageCost
{
    QString title;
    double firstMs = -1, againMs = -1;
    double firstCpuMs = -1;
    double rssMiB = 0, pssMiB = 0;
};

// The pass in this process; prints the table and the memory after it ("memory RSS PSS").
int runPass()
{
    bench::useBuildTreeQmlDefaultsOrTheCallersPlatform();
    int argc = 1;
    char name[] = "bench_PageCosts";
    char *argv[] = {name, nullptr};
    // As the program starts: its input context, its scripts interpreted, its attributes, then
    // its fonts and its text rendering.
    qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
    Pendara::useQmlInterpreter();
    Pendara::setApplicationAttributes();
    QApplication app(argc, argv);
    Pendara::setUpApplicationText(nullptr);
    ShellTest::Shell shell;
    ShellTest::Options options;
    options.logLevel = Pendara::kDefaultLogLevel;
    options.bootRetryMs.clear();
    options.plugins = QStringList{QStringLiteral(MARLISH_FILE), QStringLiteral(TERNOVAL_FILE)};
    if (!shell.prepare(options))
        return 1;
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    if (!shell.start(config) || !shell.waitForBody()) {
        std::fprintf(stderr, "the window did not start: %s\n", qPrintable(shell.error()));
        return 1;
    }
    ShellTest::find(QStringLiteral("mainView"))->setProperty("page", 1);
    // The boot's idle-time work is over first.
    QObject *warmUp = ShellTest::find(QStringLiteral("glyphWarmUp"));
    (void)QTest::qWaitFor([&] { return !warmUp || (warmUp->property("started").toBool() && !warmUp->property("active").toBool()); },
                    30000);
    nextFrame();
    const bench::ProcessMemory atHome = bench::processMemory();
    std::vector<PageCost> costs;
    for (const QString &title : pageTitles()) {
        if (title == QStringLiteral("功能安全"))   // opens only through its password check
            continue;
        PageCost cost;
        cost.title = title;
        const bench::ProcessMemory before = bench::processMemory();
        cost.firstMs = show(title, &cost.firstCpuMs);
        (void)QTest::qWaitFor([] { return !anyLoading(); }, 30000);
        nextFrame();
        const bench::ProcessMemory after = bench::processMemory();
        cost.rssMiB = after.rssMiB - before.rssMiB;
        cost.pssMiB = after.pssMiB - before.pssMiB;
        goHome();
        costs.push_back(cost);
    }
    // The first shows ran with the program's own time out of sight, as the operator meets
    // them: the body lets go of a page, and gives back its memory, long after the next pages
    // were opened. Shortened only now (the running timers start again with it), it would
    // otherwise let go of a page every second, and give the memory back in the middle of some
    // later page's first show.
    ShellTest::find(QStringLiteral("bodyFrame"))->setProperty("releaseAfterMs", kReleaseMs);
    const bench::ProcessMemory keptPass = bench::processMemory();
    const bool letGo = everyPageLetGo();
    const bench::ProcessMemory afterPass = bench::processMemory();
    // Shown again once let go of: made anew.
    for (PageCost &cost : costs) {
        cost.againMs = show(cost.title);
        goHome();
    }
    const bool letGoAgain = everyPageLetGo();
    const bench::ProcessMemory afterSecondPass = bench::processMemory();
    int overGoal = 0, failed = 0;
    std::vector<double> firsts, agains;
    for (const PageCost &cost : costs) {
        std::printf("  %-20s first show %8.1f ms (CPU %6.1f ms)  adds %6.2f MiB RSS %6.2f MiB PSS   shown again %7.1f ms%s\n",
                    qPrintable(cost.title), cost.firstMs, cost.firstCpuMs, cost.rssMiB, cost.pssMiB, cost.againMs,
                    cost.firstMs < 0 || cost.againMs < 0 ? "  (NOT SHOWN)" : cost.firstMs > kGoalMs ? "  (over 100 ms)" : "");
        overGoal += cost.firstMs > kGoalMs ? 1 : 0;
        failed += cost.firstMs < 0 || cost.againMs < 0 ? 1 : 0;
        firsts.push_back(cost.firstMs);
        agains.push_back(cost.againMs);
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(agains.begin(), agains.end());
    std::printf("%zu pages; first show: median %.1f ms, worst %.1f ms, %d over %.0f ms; shown again: median %.1f ms, "
                "worst %.1f ms%s\n", costs.size(), firsts.empty() ? -1 : firsts[firsts.size() / 2],
                firsts.empty() ? -1 : firsts.back(), overGoal, kGoalMs, agains.empty() ? -1 : agains[agains.size() / 2],
                agains.empty() ? -1 : agains.back(), failed ? "; some pages were NOT SHOWN" : "");
    std::printf("memory at the home page %.1f MiB RSS %.1f MiB PSS; after the pass %.1f MiB RSS %.1f MiB PSS, "
                "every page let go of%s %.1f MiB RSS %.1f MiB PSS; after a second pass, let go of%s %.1f MiB RSS "
                "%.1f MiB PSS\n", atHome.rssMiB, atHome.pssMiB, keptPass.rssMiB, keptPass.pssMiB,
                letGo ? "" : " (NOT ALL)", afterPass.rssMiB, afterPass.pssMiB, letGoAgain ? "" : " (NOT ALL)",
                afterSecondPass.rssMiB, afterSecondPass.pssMiB);
    std::printf("home-memory %.1f %.1f\n", atHome.rssMiB, atHome.pssMiB);
    std::printf("pass-memory %.1f %.1f\n", afterPass.rssMiB, afterPass.pssMiB);
    std::fflush(stdout);
    shell.stop();
    return failed == 0 && letGo && letGoAgain ? 0 : 1;
}

// A CPU cgroup limited to `percent` of one processor; its folder, or empty.
QString makeCpuGroup(int percent)
{
    const QString name = QStringLiteral("pendara-bench-%1").arg(getpid());
    const qint64 period = 100000, quota = period * percent / 100;
    auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    if (QFile::exists(QStringLiteral("/sys/fs/cgroup/cgroup.controllers"))) {
        const QString folder = QStringLiteral("/sys/fs/cgroup/") + name;
        if (QDir().mkdir(folder) && write(folder + QStringLiteral("/cpu.max"), QByteArray::number(quota) + ' ' + QByteArray::number(period)))
            return folder;
        QDir().rmdir(folder);
        return {};
    }
    const QString folder = QStringLiteral("/sys/fs/cgroup/cpu/") + name;
    if (QDir().mkdir(folder) && write(folder + QStringLiteral("/cpu.cfs_period_us"), QByteArray::number(period))
        && write(folder + QStringLiteral("/cpu.cfs_quota_us"), QByteArray::number(quota)))
        return folder;
    QDir().rmdir(folder);
    return {};
}

// The last line of a copy's output that starts with `key`, split into numbers.
QList<double> numbersAfter(const QByteArray &output, const QByteArray &key)
{
    QList<double> numbers;
    for (const QByteArray &line : output.split('\n'))
        if (!line.trimmed().isEmpty() && line.startsWith(key)) {
            numbers.clear();
            for (const QByteArray &field : line.mid(key.size()).simplified().split(' '))
                numbers << field.toDouble();
        }
    return numbers;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--pass") == 0) {
        // Into the limited group before anything runs.
        const QByteArray group = qgetenv("PENDARA_BENCH_CGROUP");
        if (!group.isEmpty()) {
            QFile procs(QString::fromLocal8Bit(group) + QStringLiteral("/cgroup.procs"));
            if (!procs.open(QIODevice::WriteOnly) || procs.write(QByteArray::number(getpid())) <= 0) {
                std::fprintf(stderr, "could not join the CPU group %s\n", group.constData());
                return 1;
            }
        }
        return runPass();
    }
    // The pass and the floor run on the same platform.
    bench::useBuildTreeQmlDefaultsOrTheCallersPlatform();
    QCoreApplication app(argc, argv);
    const int percent = argc > 1 ? std::clamp(atoi(argv[1]), 0, 100) : 0;
    QString group;
    if (percent > 0) {
        group = makeCpuGroup(percent);
        if (group.isEmpty()) {
            std::fprintf(stderr, "no CPU cgroup could be made (root and a cpu controller are needed)\n");
            return 1;
        }
    }
    std::printf("each page's cost in the program window (%s)%s\n",
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qgetenv("QT_QPA_PLATFORM").constData(),
                percent > 0 ? qPrintable(QStringLiteral(", limited to %1 % of one processor").arg(percent)) : "");
    bench::printLoadAverage("before");
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!group.isEmpty())
        environment.insert(QStringLiteral("PENDARA_BENCH_CGROUP"), group);
    if (!environment.contains(QStringLiteral("PENDARA_SANDBOX")))
        environment.insert(QStringLiteral("PENDARA_SANDBOX"), QStringLiteral("/tmp/pendara-bench-pages"));
    QDir().mkpath(environment.value(QStringLiteral("PENDARA_SANDBOX")));
    // The program keeps its compiled QML in its own folder from one start to the next (the
    // pendant's first start after an update compiles it, the others read it): the pass does
    // the same in the sandbox, and says which case it measured.
    if (!environment.contains(QStringLiteral("QML_DISK_CACHE_PATH")))
        environment.insert(QStringLiteral("QML_DISK_CACHE_PATH"),
                           environment.value(QStringLiteral("PENDARA_SANDBOX")) + QStringLiteral("/qml-cache"));
    const QString cache = environment.value(QStringLiteral("QML_DISK_CACHE_PATH"));
    std::printf("compiled QML: %s (%s)\n", QDir(cache).isEmpty() ? "compiled in this pass" : "read from the cache of an earlier pass",
                qPrintable(cache));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--pass")});
    const bool ended = copy.waitForFinished(600000);
    if (!ended) {
        copy.kill();
        copy.waitForFinished();
    }
    const QByteArray output = copy.readAllStandardOutput();
    for (const QByteArray &line : output.split('\n'))
        if (!line.isEmpty() && !line.startsWith("pass-memory ") && !line.startsWith("home-memory "))
            std::printf("%s\n", line.constData());
    if (!group.isEmpty())
        QDir().rmdir(group);
    const QList<double> program = numbersAfter(output, "pass-memory ");
    QProcess floor;
    floor.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_MinimalWindow"), {QStringLiteral("--memory")});
    floor.waitForFinished(60000);
    const QList<double> minimal = numbersAfter(floor.readAllStandardOutput(), "");
    const QList<double> home = numbersAfter(output, "home-memory ");
    if (home.size() >= 2 && minimal.size() >= 2 && minimal.at(0) > 0)
        std::printf("at the home page: %.1f MiB RSS, %.2f x the floor (%.1f MiB); PSS %.1f MiB, %.2f x (%.1f MiB)\n",
                    home.at(0), home.at(0) / minimal.at(0), minimal.at(0), home.at(1), home.at(1) / minimal.at(1),
                    minimal.at(1));
    if (program.size() >= 2 && minimal.size() >= 2 && minimal.at(0) > 0)
        std::printf("after the pass, every page let go of: %.1f MiB RSS, %.2f x the floor (%.1f MiB); PSS %.1f MiB, "
                    "%.2f x (%.1f MiB)\n", program.at(0), program.at(0) / minimal.at(0), minimal.at(0), program.at(1),
                    program.at(1) / minimal.at(1), minimal.at(1));
    bench::printLoadAverage("after");
    return ended && copy.exitCode() == 0 ? 0 : 1;
}
