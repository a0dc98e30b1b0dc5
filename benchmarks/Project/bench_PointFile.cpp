// A robot point file of 1,000, 10,000 and 100,000 points: opened into table rows, sorted by a
// value column and shifted by a batch offset with every point's offset text read back, by the
// point editor and, in the same run, by a QStandardItemModel doing the same work.
//
// Up to 10,000 points (the most a file holds) the editor's road is the whole one: readPoints
// through the simulated controller library, sortRows, modifyPts on every point, getOffsetMsg
// for each and the reload from the file.  100,000 points cannot be stored, so that size runs
// the editor's own row, sort and offset-text code on records in memory, which is what scales
// with the file.  Goal: no slower than the baseline and linear (the time per point about the
// same at every size).  Run by hand: bench_PointFile [repeats] [all].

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
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using TarvixBusiness::PointOffsetRecord;
using TarvixBusiness::RobotPointRecord;

namespace {

struct Times {
    double open = 0, sort = 0, offset = 0;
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
    const int rc = editor->modifyPts(file, numbers, 1, {kOffset[0], kOffset[1], kOffset[2], kOffset[3], kOffset[4], kOffset[5]},
                                     {0, 0, 0, 0, 0, 0});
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

} // namespace

int main(int argc, char **argv)
{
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
    std::printf("best of %d runs\n", repeats);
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
