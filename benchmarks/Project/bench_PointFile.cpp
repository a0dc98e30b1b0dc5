// A robot point file of 1,000, 10,000 and 100,000 points: opened into table rows, sorted by a
// value column and shifted by a batch offset with every point's offset text read back, by the
// point editor and, in the same run, by a QStandardItemModel doing the same work.
//
// Up to 10,000 points (the most a file holds) the editor's road is the whole one: readPoints
// through the simulated controller library, sortRows, modifyPts on every point, getOffsetMsg
// for each and the reload from the file.  100,000 points cannot be stored, so that size runs
// the editor's own row, sort and offset-text code on records in memory, which is what scales
// with the file.  Goal: no slower than the baseline and linear (the time per point about the
// same at every size).
//
// The page's road: the project details page in an 800 x 480 window opens a 10,000-point file
// as the file list does (the open signal of the details proxy), timed until the table holds
// every row and a frame showing them is drawn; against it, the same rows put into a
// QStandardItemModel and shown by the same table view.  The page's first open is reported on
// its own; then the road as the operator takes it again and again: the tab page's 关闭, back
// on the details page, and the same file opened once more (the reopen), or after 关闭 another
// file of the same size.  Each open also reports how many times the controller library loaded
// a point file for it (one is what the open needs).  Every road runs many times, alternating
// with the plain model, and the median is reported, so that the first use (QML compilation,
// first allocations) is not the baseline.  Goal: the page within 1.5 times the plain model.
//
// Run by hand: bench_PointFile [repeats] [all]   (repeats of the page road: 5 x repeats, at
// least 15).

#include "BenchEnvironment.h"

#include <CProjectDetails.h>
#include <CProjectManage.h>
#include <CRobotPointEditor.h>
#include <InitLog.h>
#include <PointRules.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using TarvixBusiness::PointOffsetRecord;
using TarvixBusiness::RobotPointRecord;

namespace {

struct Times {
    double open = 0, sort = 0, offset = 0;
    double shift = -1;   // of the offset: the controller library's batch call alone (editor road)
    double total() const { return open + sort + offset; }
};

std::vector<RobotPointRecord> makePoints(int count)
{
    std::vector<RobotPointRecord> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        RobotPointRecord &p = points[size_t(i)];
        p.number = i;
        p.x = 100 + (i * 7919) % 1000;   // shuffled, so the sort has work to do
        p.y = i * 0.5;
        p.z = 300;
        p.cfg[0] = 1;
        p.description = "bench";
    }
    return points;
}

double ms(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

const double kOffset[12] = {1.0, -0.5, 0.25, 0, 0, 0.1, 0, 0, 0, 0, 0, 0};

// The baseline: 19 items a row, numeric sort role, offsets written back into the items.
Times baseline(const std::vector<RobotPointRecord> &points)
{
    Times t;
    QElapsedTimer clock;
    clock.start();
    QStandardItemModel model(int(points.size()), 19);
    for (int r = 0; r < int(points.size()); ++r) {
        const RobotPointRecord &p = points[size_t(r)];
        const double values[16] = {p.x, p.y, p.z, p.a, p.b, p.c, double(p.cfg[0]), double(p.cfg[1]),
                                   double(p.cfg[2]), double(p.cfg[3]), p.e[0], p.e[1], p.e[2], p.e[3], p.e[4], p.e[5]};
        model.setItem(r, 0, new QStandardItem(PointRules::pointName(QStringLiteral("P"), p.number)));
        model.setItem(r, 1, new QStandardItem(QString::fromStdString(p.label)));
        model.setItem(r, 2, new QStandardItem(QString::fromStdString(p.description)));
        for (int c = 0; c < 16; ++c) {
            auto *item = new QStandardItem(PointRules::fixed3(values[c]));
            item->setData(values[c], Qt::UserRole);
            model.setItem(r, 3 + c, item);
        }
    }
    t.open = ms(clock);
    clock.restart();
    model.setSortRole(Qt::UserRole);
    model.sort(3, Qt::AscendingOrder);
    t.sort = ms(clock);
    clock.restart();
    const int columns[12] = {3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18};
    QStringList texts;
    texts.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        double applied[12];
        for (int k = 0; k < 12; ++k) {
            QStandardItem *item = model.item(r, columns[k]);
            const double v = item->data(Qt::UserRole).toDouble() + kOffset[k];
            item->setData(v, Qt::UserRole);
            item->setText(PointRules::fixed3(v));
            applied[k] = kOffset[k];
        }
        texts << PointRules::offsetText(applied);
    }
    t.offset = ms(clock);
    return t;
}

// The editor's own code on records in memory (any size).
Times inMemory(const std::vector<RobotPointRecord> &points)
{
    Times t;
    QElapsedTimer clock;
    clock.start();
    QVariantList rows;
    rows.reserve(int(points.size()));
    for (const RobotPointRecord &p : points)
        rows << QVariant(PointRules::robotRow(p, PointRules::fromController(p.label), false));
    t.open = ms(clock);
    clock.restart();
    rows = PointRules::sortRows(rows, 3, true);
    t.sort = ms(clock);
    clock.restart();
    std::vector<RobotPointRecord> shifted = points;
    std::vector<PointOffsetRecord> table(points.size());
    for (size_t i = 0; i < shifted.size(); ++i) {
        RobotPointRecord &p = shifted[i];
        p.x += kOffset[0]; p.y += kOffset[1]; p.z += kOffset[2];
        p.a += kOffset[3]; p.b += kOffset[4]; p.c += kOffset[5];
        for (int k = 0; k < 12; ++k)
            table[i].offset[k] += kOffset[k];
    }
    QStringList texts;
    texts.reserve(int(points.size()));
    for (const PointOffsetRecord &r : table) {
        double o[12];
        for (int k = 0; k < 12; ++k)
            o[k] = r.offset[k];
        texts << PointRules::offsetText(o);
    }
    QVariantList reloaded;
    reloaded.reserve(int(shifted.size()));
    for (const RobotPointRecord &p : shifted)
        reloaded << QVariant(PointRules::robotRow(p, PointRules::fromController(p.label), false));
    t.offset = ms(clock);
    return t;
}

// The whole road through the editor and the simulated controller library.
Times throughEditor(CRobotPointEditor *editor, CProjectDetails *details, const std::vector<RobotPointRecord> &points)
{
    Times t;
    sim::projects::closeOpenProject();
    sim::projects::setRobotPoints("Demo", "P.pts", points);
    details->readProject(QStringLiteral("Demo"), false);
    const QString file = QStringLiteral("P.pts");
    editor->setSelectedPointFile(file);
    QElapsedTimer clock;
    clock.start();
    QVariantList rows = editor->readPoints(file);
    t.open = ms(clock);
    if (rows.size() != int(points.size()))
        std::fprintf(stderr, "read %d of %d points\n", rows.size(), int(points.size()));
    clock.restart();
    rows = editor->sortRows(rows, 3, true);
    t.sort = ms(clock);
    QVariantList numbers;
    numbers.reserve(int(points.size()));
    for (const RobotPointRecord &p : points)
        numbers << p.number;
    clock.restart();
    QElapsedTimer shift;
    shift.start();
    const int rc = editor->modifyPts(file, numbers, 1, {kOffset[0], kOffset[1], kOffset[2], kOffset[3], kOffset[4], kOffset[5]},
                                     {0, 0, 0, 0, 0, 0});
    t.shift = ms(shift);
    if (rc != 0)
        std::fprintf(stderr, "modifyPts gave %d\n", rc);
    QStringList texts;
    texts.reserve(int(points.size()));
    for (const RobotPointRecord &p : points)
        texts << editor->getOffsetMsg(p.number);
    rows = editor->readPoints(file, true);
    editor->clearOffsets();
    t.offset = ms(clock);
    return t;
}

void report(const char *what, int size, const Times &t)
{
    std::printf("%-22s %7d  open %9.2f ms  sort %9.2f ms  offset %9.2f ms  total %9.2f ms  %6.2f us/point\n", what,
                size, t.open, t.sort, t.offset, t.total(), t.total() * 1000.0 / size);
    if (t.shift >= 0)
        std::printf("%-22s %7s  of the offset, the batch call through the controller library: %.2f ms\n", "", "",
                    t.shift);
}

template <typename F>
Times best(int repeats, F run)
{
    Times b;
    for (int i = 0; i < repeats; ++i) {
        const Times t = run();
        if (i == 0 || t.total() < b.total())
            b = t;
    }
    return b;
}

// The shell's objects the project pages reach from QML, doing nothing.
class BenchShell : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString qtr(const QString &text) { return text; }
    Q_INVOKABLE void recordOperation(const QString &) {}
    Q_INVOKABLE void addGlobalTipPopup(int, int, const QString &) {}
    Q_INVOKABLE void outputWarning(const QString &) {}
    Q_INVOKABLE QVariant get(const QString &, const QString &) { return {}; }
};

QObject *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QObject *o = findItem(child, name))
            return o;
    return nullptr;
}

// Waits, with the event loop running, until `done` holds and one more frame was drawn.
template <typename F>
bool untilShownAndDrawn(QQuickWindow *window, F done)
{
    if (!QTest::qWaitFor(done, 60000))
        return false;
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    return frames.wait(10000);
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct PageRoad {
    std::unique_ptr<QObject> window;
    QQuickWindow *quick = nullptr;
    QObject *details = nullptr;     // ProjectDetails.qml
    QQuickItem *host = nullptr;     // where the baseline's table goes
    std::unique_ptr<QObject> baselineTable;
};

bool buildPage(PageRoad &road, QQmlEngine *engine)
{
    QQmlComponent component(engine);
    component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                      "Window { width: 800; height: 480; visible: true; color: 'white'\n"
                      "  Item { id: winRect; objectName: 'winRect'; anchors.fill: parent\n"
                      "    Loader { anchors.fill: parent; source: 'qrc:/ProjectDetails.qml' } }\n"
                      "  Item { objectName: 'baselineHost'; anchors.fill: parent; z: 5 } }",
                      QUrl(QStringLiteral("qrc:/bench_PointFile.qml")));
    road.window.reset(component.create());
    road.quick = qobject_cast<QQuickWindow *>(road.window.get());
    if (!road.quick) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    QTest::qWaitForWindowExposed(road.quick);
    road.details = findItem(road.quick->contentItem(), QStringLiteral("projectDetailsPage"));
    road.host = qobject_cast<QQuickItem *>(findItem(road.quick->contentItem(), QStringLiteral("baselineHost")));
    if (!road.details || !road.host)
        return false;
    // The baseline: the same table view over a plain item model, in the same place.
    QQmlComponent table(engine);
    table.setData("import QtQuick 2.14\nimport TPControls 1.0\nimport TPTemplates 1.0 as TPV\n"
                  "GTableView { anchors.fill: parent; anchors.topMargin: 94; select: true; firstColumnFixed: true\n"
                  "  fontPx: 14; visible: tableModel !== null\n"
                  "  headerModel: TPV.GHeaderModel {\n"
                  "    TPV.GHeaderElement { name: 'n'; width: 80; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'l'; width: 130; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'd'; width: 78; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 't'; width: 80; role: 'Text'; visible: false }\n"
                  "    TPV.GHeaderElement { name: 'w'; width: 80; role: 'Text'; visible: false }\n"
                  "    TPV.GHeaderElement { name: 'x'; width: 80; role: 'Text' } TPV.GHeaderElement { name: 'y'; width: 80; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'z'; width: 80; role: 'Text' } TPV.GHeaderElement { name: 'a'; width: 80; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'b'; width: 80; role: 'Text' } TPV.GHeaderElement { name: 'c'; width: 80; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'c1'; width: 80; role: 'Text' } TPV.GHeaderElement { name: 'c2'; width: 80; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'c3'; width: 80; role: 'Text' } TPV.GHeaderElement { name: 'c4'; width: 80; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'e1'; width: 128; role: 'Text' } TPV.GHeaderElement { name: 'e2'; width: 128; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'e3'; width: 128; role: 'Text' } TPV.GHeaderElement { name: 'e4'; width: 128; role: 'Text' }\n"
                  "    TPV.GHeaderElement { name: 'e5'; width: 128; role: 'Text' } TPV.GHeaderElement { name: 'e6'; width: 128; role: 'Text' } } }",
                  QUrl(QStringLiteral("qrc:/bench_PointFileBaseline.qml")));
    road.baselineTable.reset(table.create());
    auto *item = qobject_cast<QQuickItem *>(road.baselineTable.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(table.errorString()));
        return false;
    }
    item->setParentItem(road.host);
    item->setProperty("tableModel", QVariant::fromValue<QObject *>(nullptr));
    return true;
}

int pointFileLoads()
{
    int loads = 0;
    for (const sim::Call &call : sim::calls())
        if (!call.signal && call.name == "IRobotPointFiles::loadPointFile")
            ++loads;
    return loads;
}

struct PageOpen {
    double ms = 0;
    int loads = 0;   // point files the controller library loaded for this open
};

// One open of the file through the page, from the open signal (a tap in the file list) until
// its rows are drawn, with the details page shown as the operator sees it.
PageOpen openThroughPage(PageRoad &road, CProjectDetails *details, const QString &file, int rows)
{
    road.details->setProperty("visible", true);
    QCoreApplication::processEvents();
    const int loadsBefore = pointFileLoads();
    QElapsedTimer clock;
    clock.start();
    emit details->sigOpenRPosView(file);
    const bool shown = untilShownAndDrawn(road.quick, [&] {
        // As for the baseline: the table view itself reports every row.
        QObject *table = findItem(road.quick->contentItem(), QStringLiteral("robotPointTable"));
        QObject *tab = findItem(road.quick->contentItem(), QStringLiteral("robotPointTabPage"));
        return table && tab && tab->property("visible").toBool() && table->property("visible").toBool()
               && table->property("rowCount").toInt() == rows
               && findItem(road.quick->contentItem(), QStringLiteral("pointTab_0")) != nullptr;
    });
    PageOpen open;
    open.ms = ms(clock);
    open.loads = pointFileLoads() - loadsBefore;
    if (!shown)
        std::fprintf(stderr, "the page did not show %d rows\n", rows);
    return open;
}

// The tab page's 关闭 (nothing edited), back on the details page once a frame shows it.
bool closeTabPage(PageRoad &road)
{
    QObject *tab = findItem(road.quick->contentItem(), QStringLiteral("robotPointTabPage"));
    if (!tab)
        return false;
    QMetaObject::invokeMethod(tab, "requestClose");
    return untilShownAndDrawn(road.quick, [&] { return !tab->property("visible").toBool(); });
}

// The same rows, as the editor reads them, put into a plain item model shown by the table view.
double openInPlainModel(PageRoad &road, CRobotPointEditor *editor, const QString &file)
{
    auto *view = road.baselineTable.get();
    view->setProperty("tableModel", QVariant::fromValue<QObject *>(nullptr));
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    const QVariantList rows = editor->readPoints(file);
    auto model = std::make_unique<QStandardItemModel>(rows.size(), 21);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList v = rows.at(r).toStringList();
        for (int c = 0; c < v.size(); ++c)
            model->setItem(r, c < 3 ? c : c + 2, new QStandardItem(v.at(c)));
    }
    view->setProperty("tableModel", QVariant::fromValue<QObject *>(model.get()));
    const bool shown = untilShownAndDrawn(road.quick, [&] { return view->property("rowCount").toInt() == rows.size(); });
    const double t = ms(clock);
    if (!shown)
        std::fprintf(stderr, "the plain model did not show its rows\n");
    view->setProperty("tableModel", QVariant::fromValue<QObject *>(nullptr));
    QCoreApplication::processEvents();
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useBuildTreeQmlDefaults();
    qputenv("PENDARA_IS_PENDANT", "0");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    QTemporaryDir sandbox;
    if (qEnvironmentVariableIsEmpty("PENDARA_SANDBOX"))
        qputenv("PENDARA_SANDBOX", sandbox.path().toLocal8Bit());
    TarvixLog::knobs::setLogFolder((qgetenv("PENDARA_SANDBOX") + "/log/").toStdString());
    TarvixLog::knobs::registerAllMetaTypes();
    initLog();
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    sim::configure(config);
    g_pContext->InitContext();
    pendaraInitResources();
    sim::projects::clear();
    sim::projects::seedSample();
    sim::update([](sim::State &s) {
        s.activeProject = "Demo";
        s.authority = 0;
    });
    CProjectManage manage;
    CProjectDetails *details = manage.details();
    auto *editor = qobject_cast<CRobotPointEditor *>(
        g_pContext->GetQmlEngin()->rootContext()->contextProperty("m_robotPointEditor").value<QObject *>());
    if (!details || !editor) {
        std::fprintf(stderr, "no point editor\n");
        return 1;
    }
    // The page's road first, on a fresh file of the most points a file holds.
    {
        const int size = 10000;
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/Singleton.qml")), "TPSingleton", 1, 0, "Singleton");
        BenchShell shell;
        for (const char *name : {"TR", "_log", "_globalTipPopup", "_printInfo", "Cfg"})
            g_pContext->GetQmlEngin()->rootContext()->setContextProperty(QLatin1String(name), &shell);
        sim::projects::closeOpenProject();
        sim::projects::setRobotPoints("Demo", "bench.pts", makePoints(size));
        sim::projects::setRobotPoints("Demo", "bench2.pts", makePoints(size));
        details->readProject(QStringLiteral("Demo"), false);
        PageRoad road;
        if (!buildPage(road, g_pContext->GetQmlEngin()))
            return 1;
        const int runs = std::max(15, 5 * repeats);
        const PageOpen first = openThroughPage(road, details, QStringLiteral("bench.pts"), size);
        const double firstPlain = openInPlainModel(road, editor, QStringLiteral("bench.pts"));
        std::vector<double> reopen, other, plain;
        std::vector<double> reopenLoads, otherLoads;
        for (int i = 0; i < runs; ++i) {
            // 关闭, then the same file again from the list.
            closeTabPage(road);
            const PageOpen again = openThroughPage(road, details, QStringLiteral("bench.pts"), size);
            reopen.push_back(again.ms);
            reopenLoads.push_back(again.loads);
            plain.push_back(openInPlainModel(road, editor, QStringLiteral("bench.pts")));
            // 关闭, then the other file, and back to the first one for the next turn.
            closeTabPage(road);
            const PageOpen next = openThroughPage(road, details, QStringLiteral("bench2.pts"), size);
            other.push_back(next.ms);
            otherLoads.push_back(next.loads);
            closeTabPage(road);
            openThroughPage(road, details, QStringLiteral("bench.pts"), size);
        }
        const double peer = median(plain);
        std::printf("page road, %d points, load average %s\n", size, loadAverage().constData());
        std::printf("  first open through the page       %9.2f ms, %d point-file loads (plain model's first: %.2f ms)\n",
                    first.ms, first.loads, firstPlain);
        std::printf("  plain item model + view           %9.2f ms (median of %d)\n", peer, runs);
        std::printf("  reopen after 关闭, same file      %9.2f ms (median of %d), %.0f point-file loads; ratio %.2f "
                    "(goal: at most 1.50)\n", median(reopen), runs, median(reopenLoads), median(reopen) / peer);
        std::printf("  after 关闭, another file          %9.2f ms (median of %d), %.0f point-file loads; ratio %.2f "
                    "(goal: at most 1.50)\n", median(other), runs, median(otherLoads), median(other) / peer);
        road.baselineTable.reset();
        road.window.reset();
        QCoreApplication::processEvents();
    }

    std::printf("best of %d runs; the project also holds two files of 10,000 points; load average %s\n", repeats,
                loadAverage().constData());
    for (int size : {1000, 10000, 100000}) {
        const std::vector<RobotPointRecord> points = makePoints(size);
        // The baseline's offset pass grows faster than linearly (minutes at 100,000 points);
        // "bench_PointFile 1 all" runs it there too.
        if (size <= 10000 || (argc > 2 && qstrcmp(argv[2], "all") == 0))
            report("QStandardItemModel", size, best(repeats, [&] { return baseline(points); }));
        report("editor, in memory", size, best(repeats, [&] { return inMemory(points); }));
        if (size <= 10000)
            report("editor + controller", size, best(repeats, [&] { return throughEditor(editor, details, points); }));
    }
    return 0;
}

#include "bench_PointFile.moc"
