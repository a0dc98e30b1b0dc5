// What each page of the menu costs, in a copy of the program set up as its main() sets itself
// up (its fonts, default font and text rendering, its input method, its QML modules and
// compiled QML cache, its texture atlas, the application class, the main window and its
// proxies, both plug-ins, the simulated controller with its FTP service on a real server,
// pyftpdlib, and the belt file a controller set up for conveyors holds) and started in a
// working folder laid out as the program's own (in the sandbox, linked to the build): for
// every first-level page and every page of a group, the time from asking for it to the first
// frame that shows
// it, made from nothing (a page a group's first show made in the background is let go of,
// with every other, before its own show), and the memory its opening adds to the process
// (RSS and PSS once every load it started has ended); then, after going home, the time to
// show it again once every page has been let go of (the body lets go of a page out of sight
// after a while, shortened here to kReleaseMs), so that it is made anew. The first pass goes
// as an operator's: after each page, a moment at home for the body to let go of the pages
// beyond those it keeps out of sight and to give their memory back. The memory at the home
// page, after that pass, once every page has been let go of, and after each later pass (three
// in all unless asked for more), each beside the floor's (bench_MinimalWindow: a Qt Quick
// window in a program that links only Qt, with the same attributes), the floor started right
// after each copy, on the same platform; and the growth from pass to pass, the slope over
// them of the RSS and of the C heap's bytes in use. Each figure is the median over the runs,
// offscreen with the software scene graph and again on an X server under xvfb-run when that
// is installed (QT_QPA_PLATFORM set by the caller keeps only that platform). With a CPU
// limit, the copies of the program run on one processor, in a CPU cgroup limited to that
// share of it, in short periods so that it behaves as a slower core rather than a core that
// stops for long stretches (cgroup v2 "cpu.max" or v1 "cpu.cfs_quota_us"; needs root); the
// floor runs unlimited. One processor: spread over all of this machine's, the copy's threads
// (the software OpenGL's rasterizer threads, one a processor, above all) would spend the one
// share together, in parallel, and its hand-overs between them, which a slow core does not
// have; PENDARA_BENCH_ALL_CPUS set keeps them spread, to weigh the two side by side. Goals:
// every first show and show again at most 100 ms at half a core on X and 80 ms offscreen;
// after a pass at most 2.1 x the floor offscreen and 1.7 x on X; over ten passes or more, at
// most 0.02 MiB of growth a pass. Exits non-zero when a goal is missed. Run by hand from the
// build folder:
//   PENDARA_SANDBOX=/tmp/bench ./benchmarks/bench_PageCosts [runs] [cpu percent of one core] [passes]
// With PENDARA_BENCH_OBJECTS set, each copy also prints on standard error, for every show, the
// objects it made by class, the frames drawn meanwhile and the parts of the page made but out
// of sight ("made", "hidden"), and those of the whole window at the home page.
// PENDARA_BENCH_KEPT gives the copies that number of pages kept made out of sight, and
// PENDARA_BENCH_RENDER_LOOP that scene graph render loop (the floor keeps Qt's own), to
// weigh either against the program's own in runs side by side. PENDARA_BENCH_PAGES keeps only
// the pages of those titles (comma-separated), to profile them over many passes.

#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "BenchProcess.h"
#include "ProgramFontRegions.h"
#include "CMainWindow.h"
#include "FollowCraftFile.h"
#include "FtpTestServer.h"
#include "InitLog.h"
#include "LoadAverage.h"
#include "LogLevelFile.h"
#include "PageMemory.h"
#include "PanelWindow.h"
#include "QmlScriptEngine.h"
#include "TextureAtlas.h"
#include "ProgramFolders.h"
#include "QmlDiskCache.h"
#include "Resources.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixLog/Knobs.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJSValue>
#include <QMap>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtCore/private/qhooks_p.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sched.h>
#include <unistd.h>
#include <vector>

using namespace paneltest;

namespace {

// The longest a show may take, on X and offscreen.
constexpr double kShowGoalX = 100, kShowGoalOffscreen = 80;
constexpr double kGoalOffscreen = 2.1, kGoalX = 1.7;
// The most the memory after a pass, every page let go of, may grow from one pass to the next.
constexpr double kGoalGrowthMiB = 0.02;
// The time a page stays made out of sight, shortened from the program's.
constexpr int kReleaseMs = 1000;
// The moment the operator stays on a page before the body lets go of pages beyond those it
// keeps, shortened from the program's for the passes after the first.
constexpr int kSettleMs = 50;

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

// With PENDARA_BENCH_OBJECTS set, the objects each first show made and that still live once
// it is shown, by class, on standard error: what a page makes before the operator sees it.
namespace made {
std::mutex mutex;
std::unordered_set<QObject *> *objects = nullptr;   // while a show is counted
QHooks::AddQObjectCallback nextAdd = nullptr;
QHooks::RemoveQObjectCallback nextRemove = nullptr;
void added(QObject *object)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (objects)
            objects->insert(object);
    }
    if (nextAdd)
        nextAdd(object);
}
void removed(QObject *object)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (objects)
            objects->erase(object);
    }
    if (nextRemove)
        nextRemove(object);
}
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}
double startedAt = 0;
// The frames drawn since start(), counted on the render thread.
std::atomic<int> frames{0};
QMetaObject::Connection counting;
// The parts of these objects made but out of sight: the topmost hidden item of each, with the
// items below it.
void printHidden(const QString &title, const std::vector<QObject *> &objects)
{
    QMap<QByteArray, int> hidden;
    int hiddenItems = 0;
    for (QObject *object : objects) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || item->isVisible())
            continue;
        ++hiddenItems;
        if (item->parentItem() && !item->parentItem()->isVisible())
            continue;
        QByteArray name = item->metaObject()->className();
        const int cut = name.indexOf("_QML");
        if (cut > 0)
            name.truncate(cut);
        if (!item->objectName().isEmpty())
            name += '(' + item->objectName().toUtf8() + ')';
        int below = 0;
        std::function<void(QQuickItem *)> countBelow = [&](QQuickItem *i) {
            ++below;
            for (QQuickItem *child : i->childItems())
                countBelow(child);
        };
        countBelow(item);
        hidden[name] += below;
    }
    std::vector<std::pair<int, QByteArray>> parts;
    for (auto it = hidden.cbegin(); it != hidden.cend(); ++it)
        parts.emplace_back(it.value(), it.key());
    std::sort(parts.rbegin(), parts.rend());
    QByteArray hiddenLine;
    for (size_t i = 0; i < parts.size() && i < 16; ++i)
        hiddenLine += ' ' + parts[i].second + '=' + QByteArray::number(parts[i].first);
    std::fprintf(stderr, "hidden %-20s %d items:%s\n", qPrintable(title), hiddenItems, hiddenLine.constData());
}
// Every item in the window's tree, hidden or shown (a closed pop-up's items hang in none).
void printHiddenInWindow(const QString &title)
{
    std::vector<QObject *> items;
    for (QQuickItem *item : allItems(rootWindow()->contentItem()))
        items.push_back(item);
    printHidden(title, items);
}
bool wanted() { return qEnvironmentVariableIsSet("PENDARA_BENCH_OBJECTS"); }
void start()
{
    if (!wanted())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!nextAdd && qtHookData[QHooks::AddQObject] != reinterpret_cast<quintptr>(&added)) {
        nextAdd = reinterpret_cast<QHooks::AddQObjectCallback>(qtHookData[QHooks::AddQObject]);
        nextRemove = reinterpret_cast<QHooks::RemoveQObjectCallback>(qtHookData[QHooks::RemoveQObject]);
        qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }
    objects = new std::unordered_set<QObject *>;
    startedAt = monotonicSeconds();
    frames = 0;
    if (!counting)
        counting = QObject::connect(rootWindow(), &QQuickWindow::frameSwapped, rootWindow(), [] { ++frames; },
                                    Qt::DirectConnection);
}
// On the GUI thread, once the page is shown; with the show's start and end on the monotonic
// clock (perf record -k CLOCK_MONOTONIC gives its samples on it).
void print(const QString &title)
{
    std::unordered_set<QObject *> *seen = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::swap(seen, objects);
    }
    if (!seen)
        return;
    QMap<QByteArray, int> byClass;
    for (QObject *object : *seen) {
        QByteArray name = object->metaObject()->className();
        const int cut = name.indexOf("_QML");
        if (cut > 0)
            name.truncate(cut);
        ++byClass[name];
    }
    std::vector<std::pair<int, QByteArray>> rows;
    for (auto it = byClass.cbegin(); it != byClass.cend(); ++it)
        rows.emplace_back(it.value(), it.key());
    std::sort(rows.rbegin(), rows.rend());
    QByteArray line;
    for (size_t i = 0; i < rows.size() && i < 24; ++i)
        line += ' ' + rows[i].second + '=' + QByteArray::number(rows[i].first);
    std::fprintf(stderr, "made %-20s %.6f %.6f %6zu objects, %d frames:%s\n", qPrintable(title), startedAt,
                 monotonicSeconds(), seen->size(), frames.load(), line.constData());
    printHidden(title, std::vector<QObject *>(seen->begin(), seen->end()));
    delete seen;
}
} // namespace made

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
    if (cpuMs)
        made::start();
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
    if (cpuMs) {
        *cpuMs = processCpuMs() - cpuBefore;
        made::print(title);
    }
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
    if (!givenBack.wait(10000) || !nextFrame())
        return false;
    // What that frame asked of the GUI thread (the heap trim after the glyph caches' programs).
    QCoreApplication::processEvents();
    return true;
}

void goHome()
{
    ShellTest::call(ShellTest::find(QStringLiteral("mainView")), "openPage", QStringLiteral("首页"));
    nextFrame();
}

// One line of the copy's output: a key, the memory now, then by kind. With
// PENDARA_BENCH_SMAPS naming a folder, the process's mappings and the C heap's use beside it
// as <key>.smaps and <key>.malloc, to find what holds the memory.
void printMemory(const char *key)
{
    const QString dump = qEnvironmentVariable("PENDARA_BENCH_SMAPS");
    if (!dump.isEmpty()) {
        QDir().mkpath(dump);
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        QFile copy(dump + QLatin1Char('/') + QLatin1String(key) + QStringLiteral(".smaps"));
        if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
            copy.write(smaps.readAll());
#if defined(__GLIBC__)
        const struct mallinfo2 info = mallinfo2();
        QFile heap(dump + QLatin1Char('/') + QLatin1String(key) + QStringLiteral(".malloc"));
        if (heap.open(QIODevice::WriteOnly))
            heap.write(QStringLiteral("arena %1 in-use %2 free %3 mmapped %4 top-releasable %5\n")
                           .arg(info.arena).arg(info.uordblks).arg(info.fordblks).arg(info.hblkhd).arg(info.keepcost)
                           .toUtf8());
        // Every arena's free pieces by size, to tell free memory the heap cannot give back
        // (small pieces between pieces in use) from memory in use.
        const QByteArray infoPath = (dump + QLatin1Char('/') + QLatin1String(key) + QStringLiteral(".malloc.xml")).toLocal8Bit();
        if (FILE *xml = std::fopen(infoPath.constData(), "w")) {
            malloc_info(0, xml);
            std::fclose(xml);
        }
#endif
    }
    const bench::ProcessMemory m = bench::processMemory();
    const bench::MemoryByKind k = bench::memoryByKind(bench::programFontRegions());
    std::printf("%s %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", key, m.rssMiB, m.pssMiB, k.heap, k.qmlEngine, k.fonts,
                k.libraries, k.other);
    std::fflush(stdout);
    // With PENDARA_BENCH_ITEMS set, the items of the window by type, on standard error.
    if (qEnvironmentVariableIsSet("PENDARA_BENCH_ITEMS")) {
        QMap<QString, int> byType;
        for (QQuickItem *item : allItems(rootWindow()->contentItem()))
            byType[QString::fromLatin1(item->metaObject()->className())] += 1;
        std::vector<std::pair<int, QString>> counts;
        for (auto it = byType.cbegin(); it != byType.cend(); ++it)
            counts.emplace_back(it.value(), it.key());
        std::sort(counts.rbegin(), counts.rend());
        int total = 0;
        for (const auto &count : counts)
            total += count.first;
        std::fprintf(stderr, "items %s: %d\n", key, total);
        for (size_t i = 0; i < counts.size() && i < 40; ++i)
            std::fprintf(stderr, "  %6d %s\n", counts[i].first, qPrintable(counts[i].second));
    }
    // With PENDARA_BENCH_END_AT naming this line, the copy ends here without tearing anything
    // down, so that a heap profiler started around it reports what is held at this point.
    if (qEnvironmentVariable("PENDARA_BENCH_END_AT") == QLatin1String(key))
        std::exit(0);
}

// The C heap's bytes in use, apart from what it holds free: "inuse <key> <MiB>".
void printHeapInUse(const char *key)
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    std::printf("inuse %s %.3f\n", key, (info.uordblks + info.hblkhd) / 1048576.0);
    std::fflush(stdout);
#else
    Q_UNUSED(key)
#endif
}

// After going home, as an operator who stays there a moment: the body lets go of the pages
// beyond those it keeps out of sight; with `givenBack`, also until it has given their memory
// back, so that the give-back does not land in the next page's show.
void settle(bool givenBack)
{
    QObject *frame = ShellTest::find(QStringLiteral("bodyFrame"));
    QSignalSpy given(ShellTest::proxy("_body"), SIGNAL(sigPageMemoryGivenBack()));
    const int kept = frame->property("keptOutOfSight").toInt();
    const int before = ShellTest::call(frame, "madeCount").toInt();
    if (kept < 0 || before <= kept)
        return;
    (void)QTest::qWaitFor([&] { return ShellTest::call(frame, "madeCount").toInt() <= kept; }, 10000);
    if (givenBack && given.count() == 0)
        (void)given.wait(10000);
}

// True when the page of this title is made already: a group's first page shown brings the
// group's other pages in the background, so that showing one of them would be a switch.
bool madeAlready(const QString &title)
{
    QQuickItem *loader = loaderOf(title);
    return loader && loader->property("status").toInt() == 1;
}

// At home: lets go of every page at once (the background loads first ended, as a group holds
// its pages while they load) and waits for their memory to be given back, so that the next
// show makes its page from nothing. The body's own keeping is restored after.
bool letGoOfEveryPage()
{
    QObject *frame = ShellTest::find(QStringLiteral("bodyFrame"));
    (void)QTest::qWaitFor([] { return !anyLoading(); }, 30000);
    QSignalSpy givenBack(ShellTest::proxy("_body"), SIGNAL(sigPageMemoryGivenBack()));
    const QVariant kept = frame->property("keptOutOfSight");
    frame->setProperty("keptOutOfSight", 0);
    ShellTest::call(frame, "releaseBeyondKept");
    const bool letGo = QTest::qWaitFor([&] { return ShellTest::call(frame, "madeCount").toInt() == 0; }, 10000);
    frame->setProperty("keptOutOfSight", kept);
    if (!letGo) {
        std::fprintf(stderr, "%d pages stay made\n", ShellTest::call(frame, "madeCount").toInt());
        return false;
    }
    return (givenBack.count() > 0 || givenBack.wait(10000)) && nextFrame();
}

// Shows every page once and goes home after each: the milliseconds of each show and, when
// asked for, the memory each opening added. A page made already (in a group's background) is
// let go of with every other first, so that each show makes its page from nothing. False
// when a page was not shown.
bool walkPages(std::vector<double> *firstMs, std::vector<double> *rss, std::vector<double> *pss,
               std::vector<double> *cpuMs, const QStringList &titles, bool waitForGiveBack = false)
{
    bool allShown = true;
    for (const QString &title : titles) {
#if defined(__GLIBC__)
        const size_t inUseBefore = mallinfo2().uordblks;
#endif
        if (madeAlready(title))
            allShown = letGoOfEveryPage() && allShown;
        const bench::ProcessMemory before = bench::processMemory();
        double cpu = -1;
        const double ms = show(title, &cpu);
        allShown = allShown && ms >= 0;
        (void)QTest::qWaitFor([] { return !anyLoading(); }, 30000);
        nextFrame();
        const bench::ProcessMemory after = bench::processMemory();
        firstMs->push_back(ms);
        if (cpuMs)
            cpuMs->push_back(cpu);
        if (rss) {
            rss->push_back(after.rssMiB - before.rssMiB);
            pss->push_back(after.pssMiB - before.pssMiB);
        }
        goHome();
        settle(waitForGiveBack);
        // With PENDARA_BENCH_STAYS set, what the page leaves behind once it has been let go of:
        // the C heap's bytes in use beside those before it was shown, on standard error.
        if (qEnvironmentVariableIsSet("PENDARA_BENCH_STAYS")) {
#if defined(__GLIBC__)
            const bool letGo = everyPageLetGo();
            std::fprintf(stderr, "stays %-20s %+8.1f KiB in use%s\n", qPrintable(title),
                         (double(mallinfo2().uordblks) - double(inUseBefore)) / 1024.0, letGo ? "" : " (not let go of)");
#endif
        }
    }
    return allShown;
}

// The pass in a copy of the program, set up in main()'s order. Prints "home", "kept",
// "released", then "pass2" to "passN" memory lines (N from PENDARA_BENCH_PASSES, at least 3),
// "inuse" lines beside the released ones, and a "page" line per page (tab-separated:
// first show ms, RSS and PSS added, shown again ms, the first show's CPU ms, title).
int runPass(int argc, char **argv)
{
    QTemporaryDir logs;
    TarvixLog::knobs::setLogFolder((logs.path() + QStringLiteral("/log/")).toStdString());
    pendaraInitResources();
    if (!initLog())
        return 1;
    setLogLevel(Pendara::kDefaultLogLevel);
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    // As the program runs (scripts/run-pendant.sh): nobody reads the simulated controller's
    // call logs back, which would grow with every call.
    config.keepLogs = false;
    sim::configure(config);
    if (!g_pContext->InitContext())
        return 1;
    qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
    Pendara::useProgramQmlCache();
    Pendara::useModulesBesideProgram(Pendara::programFolder(argv[0]));
    Pendara::useQmlInterpreter();
    Pendara::useSmallTextureAtlas();
    Pendara::setApplicationAttributes();
    // PENDARA_BENCH_RENDER_LOOP, when set, gives the copy that scene graph render loop (the
    // floor keeps Qt's own choice).
    if (qEnvironmentVariableIsSet("PENDARA_BENCH_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", qgetenv("PENDARA_BENCH_RENDER_LOOP"));
    QApplication app(argc, argv);
    Pendara::setUpApplicationText(nullptr);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    auto window = std::make_unique<CMainWindow>();
    window->init();
    if (!rootWindow() || !QTest::qWaitForWindowExposed(rootWindow(), 30000)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    if (!QTest::qWaitFor([] {
            QObject *frame = ShellTest::find(QStringLiteral("bodyFrame"));
            return frame && frame->property("allLoaded").toBool() && ShellTest::shown(ShellTest::find(QStringLiteral("mainItem")));
        }, 90000)) {
        std::fprintf(stderr, "the home page was not shown\n");
        return 1;
    }
    // The boot's idle-time work is over first: the glyph strip starts a second after the home
    // page and draws for a while; "done" only once it has drawn its last line and gone (before
    // its start it is neither active nor done).
    QObject *warmUp = ShellTest::find(QStringLiteral("glyphWarmUp"));
    if (!warmUp || !QTest::qWaitFor([&] { return warmUp->property("done").toBool(); }, 60000)) {
        std::fprintf(stderr, "the glyph warm-up did not end\n");
        return 1;
    }
    nextFrame();
    QTest::qWait(1000);   // as the floor, which is read a second after its first frame
    if (qEnvironmentVariableIsSet("PENDARA_BENCH_TRIM_HOME")) {
        QObject *body = ShellTest::proxy("_body");
        QSignalSpy givenBack(body, SIGNAL(sigPageMemoryGivenBack()));
        QMetaObject::invokeMethod(body, "pagesReleased");
        givenBack.wait(10000);
        nextFrame();
    }
    printMemory("home");
    if (made::wanted())
        made::printHiddenInWindow(QStringLiteral("home"));
    QStringList titles = pageTitles();
    titles.removeAll(QStringLiteral("功能安全"));   // opens only through its password check
    // PENDARA_BENCH_PAGES, when set, keeps only the pages of those titles (comma-separated), to
    // profile a few pages over many passes.
    if (qEnvironmentVariableIsSet("PENDARA_BENCH_PAGES")) {
        const QStringList only = qEnvironmentVariable("PENDARA_BENCH_PAGES").split(QLatin1Char(','));
        titles.erase(std::remove_if(titles.begin(), titles.end(), [&](const QString &t) { return !only.contains(t); }),
                     titles.end());
    }
    std::vector<double> first, rss, pss, cpu, again, ignored;
    // The first shows run with the program's own time out of sight, as the operator meets
    // them; shortened before them, the body would let go of a page, and give its memory back,
    // in the middle of a later page's first show.
    // PENDARA_BENCH_RELEASE_MS, when set, gives the first pass that time out of sight instead
    // (to see what letting pages go sooner would keep).
    // PENDARA_BENCH_KEPT, when set, is the number of pages the body keeps made out of sight.
    if (qEnvironmentVariableIsSet("PENDARA_BENCH_KEPT"))
        ShellTest::find(QStringLiteral("bodyFrame"))->setProperty("keptOutOfSight", qEnvironmentVariableIntValue("PENDARA_BENCH_KEPT"));
    if (qEnvironmentVariableIsSet("PENDARA_BENCH_RELEASE_MS"))
        ShellTest::find(QStringLiteral("bodyFrame"))->setProperty("releaseAfterMs", qEnvironmentVariableIntValue("PENDARA_BENCH_RELEASE_MS"));
    bool ok = walkPages(&first, &rss, &pss, &cpu, titles, true);
    printMemory("kept");
    ShellTest::find(QStringLiteral("bodyFrame"))->setProperty("releaseAfterMs", kReleaseMs);
    ShellTest::find(QStringLiteral("bodyFrame"))->setProperty("keptPagesSettleMs", kSettleMs);
    ok = everyPageLetGo() && ok;
    printMemory("released");
    printHeapInUse("released");
    // The later passes, each ended with every page let go of: what stays from one to the next.
    const int passes = std::max(3, qEnvironmentVariableIntValue("PENDARA_BENCH_PASSES"));
    for (int pass = 2; pass <= passes; ++pass) {
        ignored.clear();
        ok = walkPages(pass == 2 ? &again : &ignored, nullptr, nullptr, nullptr, titles) && ok;
        ok = everyPageLetGo() && ok;
        const QByteArray key = "pass" + QByteArray::number(pass);
        printMemory(key.constData());
        printHeapInUse(key.constData());
    }
    {
        // What one give-back costs the GUI thread, once every page has been let go of, and its
        // steps on their own (wall and thread CPU ms).
        QQmlEngine *engine = qmlEngine(ShellTest::find(QStringLiteral("bodyFrame")));
        const auto timed = [](const char *what, const std::function<void()> &step) {
            timespec cpu0{}, cpu1{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
            QElapsedTimer clock;
            clock.start();
            step();
            const double wall = clock.nsecsElapsed() / 1e6;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
            std::fprintf(stderr, "give-back %-20s %6.1f ms (CPU %6.1f ms)\n", what, wall,
                         (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6);
        };
        timed("garbage collection", [&] { engine->collectGarbage(); });
        timed("component cache", [&] { engine->trimComponentCache(); });
#if defined(__GLIBC__)
        timed("heap trim", [] { malloc_trim(0); });
#endif
        timed("font pages", [] { Pendara::releaseApplicationFontPages(); });
        timed("whole, again", [&] { Pendara::giveBackPageMemory(engine); });
    }
    for (int i = 0; i < titles.size(); ++i)
        std::printf("page\t%.1f\t%.2f\t%.2f\t%.1f\t%.1f\t%s\n", first[i], rss[i], pss[i], again[i], cpu[i],
                    qPrintable(titles[i]));
    std::fflush(stdout);
    window.reset();
    return ok ? 0 : 1;
}

// The program's working folder in the sandbox, laid out as scripts/run-pendant.sh lays it
// out: the layout files and the technology plug-ins linked from `programFolder`. The
// plug-ins keep their copies of the controller's files below it, where the sandbox lets them
// write. Its path, or empty.
QString makeWorkingFolder(const QString &programFolder, const QString &sandbox)
{
    const QString work = sandbox + QStringLiteral("/work");
    if (!QDir().mkpath(work + QStringLiteral("/static_config")))
        return {};
    for (const QString &linked : {QStringLiteral("static_config/layout"), QStringLiteral("libMarlish.so"),
                                  QStringLiteral("libTernoval.so")}) {
        QFile::remove(work + QLatin1Char('/') + linked);
        if (!QFile::link(programFolder + QLatin1Char('/') + linked, work + QLatin1Char('/') + linked))
            return {};
    }
    return work;
}

// The conveyor's belt file in the controller's store, as a controller set up for it holds
// one (sixteen belts with their defaults), unless it is there already.
bool seedBeltFile(const QString &store)
{
    const QString path = store + QStringLiteral("/TecParameter/FollowCraftCaliCfg.dat");
    if (QFile::exists(path))
        return true;
    std::vector<FollowCraft::FollowCoorCfg> belts(16);
    for (size_t i = 0; i < belts.size(); ++i)
        belts[i].CoorId = int(i);
    const int32_t version[3] = {4, 24, 6};
    const std::string text = FollowCraft::FollowCraftFile::BuildText(belts, "VR6", "V4R24C1", TarvixUtil::tagFileInfo{}, version);
    return !text.empty() && TarvixUtil::WriteAllTextToFile(path.toStdString(), text);
}

// A CPU cgroup limited to `percent` of one processor; its folder, or empty.
QString makeCpuGroup(int percent)
{
    const QString name = QStringLiteral("pendara-bench-%1").arg(getpid());
    // Short periods: the copy is held back often and briefly, as a slower core would be,
    // rather than stopped for tens of milliseconds in the middle of a show.
    const qint64 period = 10000, quota = period * percent / 100;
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

// How a copy runs: offscreen with the software scene graph, or on an X server of its own
// (xvfb-run) with the scene graph Qt picks there.
struct Platform {
    QString name;
    QString wrapper;   // empty: the copy is started directly
    double goal;       // the memory after a pass, in floors
    double showGoalMs;
};

// One run's output of a copy of the program, or of the floor.
struct Run {
    QMap<QByteArray, QList<double>> memory;   // by key: RSS, PSS, heap, QML engine, fonts, libraries, other
    QMap<QString, QList<double>> pages;       // by title: first show, RSS added, PSS added, shown again, CPU
    QMap<QByteArray, double> inUse;           // by key: the C heap's MiB in use
    QStringList order;
    int passes = 0;                           // the passes ended with every page let go of
};

Run parseRun(const QByteArray &output)
{
    Run run;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("page\t")) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() < 7)
                continue;
            const QString title = QString::fromUtf8(fields.at(6));
            for (int i = 1; i < 6; ++i)
                run.pages[title] << fields.at(i).toDouble();
            run.order << title;
            continue;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields.at(0) == "inuse") {
            run.inUse[fields.at(1)] = fields.at(2).toDouble();
            continue;
        }
        if (fields.size() == 8) {
            QList<double> numbers;
            for (int i = 1; i < 8; ++i)
                numbers << fields.at(i).toDouble();
            run.memory[fields.at(0)] = numbers;
            if (fields.at(0).startsWith("pass"))
                run.passes = std::max(run.passes, fields.at(0).mid(4).toInt());
        } else if (fields.size() == 7 && !fields.at(0).isEmpty() && (fields.at(0).at(0) >= '0' && fields.at(0).at(0) <= '9')) {
            QList<double> numbers;
            for (const QByteArray &field : fields)
                numbers << field.toDouble();
            run.memory["floor"] = numbers;
        }
    }
    return run;
}

// Starts a copy of the program (`--pass`) or the floor; its output, empty when it failed.
QByteArray runCopy(const Platform &platform, bool floor, const QString &group)
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (platform.wrapper.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    }
    if (floor)
        environment.remove(QStringLiteral("QT_IM_MODULE"));   // a plain Qt Quick window
    else if (!group.isEmpty())
        environment.insert(QStringLiteral("PENDARA_BENCH_CGROUP"), group);
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = floor ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench_MinimalWindow")
                                  : QCoreApplication::applicationFilePath();
    const QStringList arguments{floor ? QStringLiteral("--memory") : QStringLiteral("--pass")};
    if (platform.wrapper.isEmpty())
        copy.start(program, arguments);
    else
        copy.start(platform.wrapper, QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                                 QStringLiteral("-screen 0 800x480x24"), program} + arguments);
    // A quarter of an hour, and a minute more for each pass beyond the three.
    const int passes = std::max(3, qEnvironmentVariableIntValue("PENDARA_BENCH_PASSES"));
    const bool ended = copy.waitForFinished(900000 + 60000 * (passes - 3));
    if (!ended) {
        copy.kill();
        copy.waitForFinished();
    }
    if (!ended || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s failed (%s)\n", qPrintable(platform.name), floor ? "the floor" : "the program",
                     ended ? qPrintable(QStringLiteral("exit code %1").arg(copy.exitCode())) : "did not end");
        return {};
    }
    return copy.readAllStandardOutput();
}

double medianOf(const std::vector<Run> &runs, const QByteArray &key, int column)
{
    std::vector<double> values;
    for (const Run &run : runs)
        if (run.memory.value(key).size() > column)
            values.push_back(run.memory.value(key).at(column));
    return bench::median(values);
}

double medianOfPage(const std::vector<Run> &runs, const QString &title, int column)
{
    std::vector<double> values;
    for (const Run &run : runs)
        if (run.pages.value(title).size() > column)
            values.push_back(run.pages.value(title).at(column));
    return bench::median(values);
}

// The slope of the least-squares line through the values, one a step.
double slope(const std::vector<double> &values)
{
    const double n = double(values.size());
    if (values.size() < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        sx += double(i);
        sy += values[i];
        sxx += double(i) * double(i);
        sxy += double(i) * values[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// Prints the medians of one platform's runs; false when a goal is missed.
bool report(const Platform &platform, const std::vector<Run> &program, const std::vector<Run> &floors)
{
    const double floorRss = medianOf(floors, "floor", 0), floorPss = medianOf(floors, "floor", 1);
    std::printf("\n%s, %zu runs (medians)\n", qPrintable(platform.name), program.size());
    int overGoal = 0;
    std::vector<double> firsts, agains;
    for (const QString &title : program.front().order) {
        const double firstMs = medianOfPage(program, title, 0), againMs = medianOfPage(program, title, 3);
        std::printf("  %-20s first show %7.1f ms (CPU %6.1f ms)  adds %6.2f MiB RSS %6.2f MiB PSS   shown again %7.1f ms%s\n",
                    qPrintable(title), firstMs, medianOfPage(program, title, 4), medianOfPage(program, title, 1),
                    medianOfPage(program, title, 2), againMs,
                    std::max(firstMs, againMs) > platform.showGoalMs ? qPrintable(QStringLiteral("  (over %1 ms)").arg(platform.showGoalMs)) : "");
        overGoal += std::max(firstMs, againMs) > platform.showGoalMs ? 1 : 0;
        firsts.push_back(firstMs);
        agains.push_back(againMs);
    }
    std::printf("  %zu pages; first show median %.1f ms, worst %.1f ms; shown again median %.1f ms, worst %.1f ms, "
                "%d over %.0f ms\n", firsts.size(), bench::median(firsts), *std::max_element(firsts.begin(), firsts.end()),
                bench::median(agains), *std::max_element(agains.begin(), agains.end()), overGoal, platform.showGoalMs);
    std::printf("  floor (minimal window linking only Qt, same attributes): %.1f MiB RSS, %.1f MiB PSS\n", floorRss, floorPss);
    bool met = overGoal == 0;
    int passes = program.front().passes;
    for (const Run &run : program)
        passes = std::min(passes, run.passes);
    const QByteArray last = "pass" + QByteArray::number(passes);
    const QByteArray lastWhat = "after pass " + QByteArray::number(passes) + ", let go of";
    const struct { const char *key, *what; } rows[] = {
        {"home", "at the home page"},
        {"kept", "after a pass, as the body keeps it"},
        {"released", "after a pass, every page let go of"},
        {"pass2", "after a second pass, let go of"},
        {last.constData(), lastWhat.constData()},
    };
    for (const auto &row : rows) {
        const double rss = medianOf(program, row.key, 0), pss = medianOf(program, row.key, 1);
        std::printf("  %-38s %6.1f MiB RSS %5.2f x, %6.1f MiB PSS %5.2f x  (heap %.1f, QML engine %.1f, fonts %.1f, "
                    "libraries %.1f, other %.1f)\n", row.what, rss, rss / floorRss, pss, pss / floorPss,
                    medianOf(program, row.key, 2), medianOf(program, row.key, 3), medianOf(program, row.key, 4),
                    medianOf(program, row.key, 5), medianOf(program, row.key, 6));
    }
    const double released = medianOf(program, "released", 0) / floorRss;
    std::printf("  goal after a pass: at most %.1f x the floor (RSS): %s\n", platform.goal,
                released <= platform.goal ? "met" : "MISSED");
    met = met && released <= platform.goal;
    // The growth from pass to pass, each ended with every page let go of: the slope of a
    // least-squares line through passes 1..N, of the RSS and of the C heap's bytes in use.
    std::vector<double> rssSlopes, inUseSlopes;
    for (const Run &run : program) {
        std::vector<double> rss, inUse;
        for (int pass = 1; pass <= passes; ++pass) {
            const QByteArray key = pass == 1 ? QByteArray("released") : "pass" + QByteArray::number(pass);
            rss.push_back(run.memory.value(key).value(0));
            inUse.push_back(run.inUse.value(key));
        }
        rssSlopes.push_back(slope(rss));
        inUseSlopes.push_back(slope(inUse));
    }
    const double growth = bench::median(rssSlopes);
    std::printf("  growth a pass over %d passes, let go of after each: %+.3f MiB RSS, %+.3f MiB of the C heap in use "
                "(medians; RSS %.1f -> %.1f MiB)\n", passes, growth, bench::median(inUseSlopes),
                medianOf(program, "released", 0), medianOf(program, last, 0));
    if (passes >= 10) {
        std::printf("  goal: at most %+.2f MiB a pass: %s\n", kGoalGrowthMiB, growth <= kGoalGrowthMiB ? "met" : "MISSED");
        met = met && growth <= kGoalGrowthMiB;
    }
    std::printf("  floor by kind: heap %.1f, QML engine %.1f, fonts %.1f, libraries %.1f, other %.1f\n",
                medianOf(floors, "floor", 2), medianOf(floors, "floor", 3), medianOf(floors, "floor", 4),
                medianOf(floors, "floor", 5), medianOf(floors, "floor", 6));
    return met;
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
            // On the processor it runs on now, before any thread of its own is started.
            if (qEnvironmentVariableIsEmpty("PENDARA_BENCH_ALL_CPUS")) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(sched_getcpu(), &one);
                if (sched_setaffinity(0, sizeof one, &one) != 0) {
                    std::fprintf(stderr, "could not keep the copy on one processor\n");
                    return 1;
                }
            }
        }
        return runPass(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int percent = argc > 2 ? std::clamp(atoi(argv[2]), 0, 100) : 0;
    const int passes = argc > 3 ? std::max(3, atoi(argv[3])) : 3;
    qputenv("PENDARA_BENCH_PASSES", QByteArray::number(passes));
    // The program reads its layout files and plug-ins from its working folder.
    const QString programFolder = bench::programWorkingFolder(PENDARA_BENCH_BIN_DIR);
    if (programFolder.isEmpty())
        return 1;
    if (qEnvironmentVariableIsEmpty("PENDARA_SANDBOX"))
        qputenv("PENDARA_SANDBOX", "/tmp/pendara-bench-pages");
    QDir().mkpath(qEnvironmentVariable("PENDARA_SANDBOX"));
    const QString workingFolder = makeWorkingFolder(programFolder, qEnvironmentVariable("PENDARA_SANDBOX"));
    if (workingFolder.isEmpty() || !QDir::setCurrent(workingFolder)) {
        std::fprintf(stderr, "no working folder could be made in the sandbox\n");
        return 1;
    }
    // The program keeps its compiled QML from one start to the next (the pendant's first start
    // after an update compiles it, the others read it): the copies do the same in the sandbox.
    if (qEnvironmentVariableIsEmpty("QML_DISK_CACHE_PATH"))
        qputenv("QML_DISK_CACHE_PATH", (qEnvironmentVariable("PENDARA_SANDBOX") + QStringLiteral("/qml-cache")).toLocal8Bit());
    // The controller's FTP service, as the pendant has it (a real server over the simulated
    // controller's store): both plug-ins read their configuration files from it when their
    // page first shows. Without it every such read fails and says so, which costs the show
    // what the pendant's does not.
    FtpTestServer ftpServer;
    {
        const QString store = qEnvironmentVariable("PENDARA_SANDBOX") + QStringLiteral("/controller/ftp");
        if (qEnvironmentVariableIsEmpty("PENDARA_FTP_PASSWORD"))
            qputenv("PENDARA_FTP_PASSWORD", "123456");
        if (!QDir().mkpath(store + QStringLiteral("/TecParameter")) || !seedBeltFile(store)) {
            std::fprintf(stderr, "the controller's store could not be set up in %s\n", qPrintable(store));
            return 1;
        }
        if (!ftpServer.start(store, QStringLiteral("robot"), qEnvironmentVariable("PENDARA_FTP_PASSWORD"))) {
            std::fprintf(stderr, "the controller's FTP service did not start: %s\n", qPrintable(ftpServer.error()));
            return 1;
        }
        qputenv("PENDARA_FTP_ROOT", store.toLocal8Bit());
        qputenv("PENDARA_FTP_PORT_MAP", "7777=" + QByteArray::number(ftpServer.port()));
    }
    QString group;
    if (percent > 0) {
        group = makeCpuGroup(percent);
        if (group.isEmpty()) {
            std::fprintf(stderr, "no CPU cgroup could be made (root and a cpu controller are needed)\n");
            return 1;
        }
    }
    std::vector<Platform> platforms;
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.isEmpty() || asked == "offscreen")
        platforms.push_back({QStringLiteral("offscreen"), QString(), kGoalOffscreen, kShowGoalOffscreen});
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if ((asked.isEmpty() || asked == "xcb") && !xvfb.isEmpty())
        platforms.push_back({QStringLiteral("X (xvfb-run)"), xvfb, kGoalX, kShowGoalX});
    std::printf("each page's cost in a copy of the program, %d runs of %d passes%s; compiled QML in %s\n", runs, passes,
                percent > 0 ? qPrintable(QStringLiteral(", the program limited to %1 % of %2").arg(percent)
                                                     .arg(qEnvironmentVariableIsEmpty("PENDARA_BENCH_ALL_CPUS") ? QStringLiteral("one processor") : QStringLiteral("one processor's time, on all of them"))) : "",
                qPrintable(qEnvironmentVariable("QML_DISK_CACHE_PATH")));
    bench::printLoadAverage("before");
    bool allRan = true, met = true;
    for (const Platform &platform : platforms) {
        std::vector<Run> program, floors;
        // One copy first compiles the QML into the cache when it is empty; it is not counted.
        if (QDir(qEnvironmentVariable("QML_DISK_CACHE_PATH")).isEmpty())
            (void)runCopy(platform, false, group);
        for (int i = 0; i < runs; ++i) {
            const QByteArray pass = runCopy(platform, false, group);
            const QByteArray floor = runCopy(platform, true, QString());
            Run passRun = parseRun(pass), floorRun = parseRun(floor);
            if (passRun.order.isEmpty() || passRun.passes < 3 || !floorRun.memory.contains("floor")) {
                allRan = false;
                continue;
            }
            program.push_back(passRun);
            floors.push_back(floorRun);
        }
        if (program.empty()) {
            allRan = false;
            continue;
        }
        met = report(platform, program, floors) && met;
    }
    bench::printLoadAverage("after");
    if (!group.isEmpty())
        QDir().rmdir(group);
    return allRan && met ? 0 : 1;
}


