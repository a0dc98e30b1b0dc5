// Times the control library's two row views on the same model and the same window:
//   create - from creating the view to its first frame drawn;
//   scroll - ten steps of the scroll bar, each drawn.
// The rows (Qt's labs TableModel, two text columns) are made before the clock starts.
// Prints the median of the rounds and the list's time as a multiple of the table's.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include "LoadAverage.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Stands in for a translator: qtr() hands its argument back unchanged. main() publishes one as the
// context property TR.
class Translator : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString qtr(const QString &text) const { return text; }
};

const char headerQml[] =
    "import TPTemplates 1.0\n"
    "GHeaderModel {\n"
    "  GHeaderElement { name: 'Name'; role: 'Text'; width: 300 }\n"
    "  GHeaderElement { name: 'Value'; role: 'Text'; width: 300 }\n"
    "}\n";
const char modelQml[] =
    "import Qt.labs.qmlmodels 1.0\n"
    "TableModel { TableModelColumn { display: 'name' } TableModelColumn { display: 'value' } }\n";

// Takes a copy, so sorting leaves the caller's vector in round order. Picks the element at size /
// 2: the third smallest of 5, and the upper of the two middle values of 4, with no averaging. An
// empty vector gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Builds one object from inline QML. Failure ends the program, so callers get no null back.
// Without a parent the caller owns the object and must delete it, as main() does.
QObject *make(QQmlEngine &engine, const QByteArray &qml, QObject *parent = nullptr)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///bench.qml")));
    QObject *object = component.create();
    if (!object)
        qFatal("%s", qPrintable(component.errorString()));
    if (parent)
        object->setParent(parent);
    return object;
}

// Waits for the next frame of the window to be drawn (polish, sync and render).
void drawFrame(QQuickView &view)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // Connected before the update is asked for, so the frame cannot be missed. With a threaded
    // render loop the signal comes from the render thread, and quit() is then queued to this one.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // Exit code 1 tells the time limit from quit(), which makes exec() return 0.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    limit.start(30000);
    // Asks for a frame even when nothing in the scene changed; otherwise the loop could wait until
    // the limit.
    view.update();
    if (loop.exec() != 0)
        qFatal("no frame drawn within 30 s");
}

// Both in milliseconds; scroll is the sum over all ten steps, not the time of one.
struct Times { double create; double scroll; };

// Times one view of the given type, then removes it so that the next one has the window to itself.
// The header and rows are only borrowed and serve many calls.
Times measure(QQuickView &view, QQmlEngine &engine, const QString &type, QObject *header, QObject *rows)
{
    QQmlComponent component(&engine);
    // The QML is compiled here, before the clock starts, so create covers building and drawing
    // only.
    component.setData(QStringLiteral("import TPControls 1.0\n%1 { width: 800; height: 400 }\n")
                          .arg(type).toUtf8(), QUrl(QStringLiteral("file:///view.qml")));
    QElapsedTimer clock;
    clock.start();
    // Creation is split in two so that both models are set before completeCreate() finishes the
    // bindings and completion handlers. With create() the view would first complete without data
    // and then take the models as a later change.
    QObject *object = component.beginCreate(engine.rootContext());
    if (!object)
        qFatal("%s", qPrintable(component.errorString()));
    object->setProperty("headerModel", QVariant::fromValue(header));
    object->setProperty(type == QLatin1String("GListView") ? "listModel" : "tableModel",
                        QVariant::fromValue(rows));
    auto *item = qobject_cast<QQuickItem *>(object);
    // An item without a visual parent in the window is not drawn. This does not pass on QObject
    // ownership, so the view is still deleted below.
    item->setParentItem(view.contentItem());
    component.completeCreate();
    drawFrame(view);
    const double create = clock.nsecsElapsed() / 1e6;

    QObject *bar = item->findChild<QObject *>(QStringLiteral("scrollBar"));
    if (!bar)
        qFatal("%s has no scroll bar", qPrintable(type));
    clock.restart();
    for (int step = 1; step <= 10; ++step) {
        // Positions run from 0.1 to 1.0. Drawing after each one keeps several moves from merging
        // into a single frame.
        bar->setProperty("position", step / 10.0);
        drawFrame(view);
    }
    const double scroll = clock.nsecsElapsed() / 1e6;
    delete object;
    // Draws the window without the view while no result is being taken, so the cleanup is not
    // charged to the next view.
    drawFrame(view);
    return {create, scroll};
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display it runs offscreen with the software scene graph.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Must come before QGuiApplication is constructed, because that is when the platform
        // plugin is chosen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
        std::printf("no display: offscreen with the software scene graph\n");
    }
    bench::printLoadAverage("before");
    QGuiApplication app(argc, argv);
    // Read after the application object has taken Qt's own options out of argv. Text that is no
    // number gives 0 and is raised to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(PENDARA_QML_DIR));
    Translator translator;
    engine.rootContext()->setContextProperty(QStringLiteral("TR"), &translator);
    QQuickView view(&engine, nullptr);
    view.resize(800, 400);
    view.show();
    // The first frame carries the start-up cost of the window and scene graph; drawing it here
    // keeps that out of the first round.
    drawFrame(view);

    std::printf("%-8s %-8s %12s %12s %12s %12s %8s %8s\n", "rows", "rounds", "table make", "list make",
                "table scroll", "list scroll", "make x", "scroll x");
    for (const int count : {5000, 50000}) {
        QObject *header = make(engine, headerQml);
        QObject *rows = make(engine, modelQml);
        QJSValue list = engine.newArray(count);
        for (int r = 0; r < count; ++r) {
            QJSValue row = engine.newObject();
            row.setProperty(QStringLiteral("name"), QStringLiteral("point %1").arg(r));
            // Row 3, for example, holds "point 3" and "1.500".
            row.setProperty(QStringLiteral("value"), QString::number(r * 0.5, 'f', 3));
            list.setProperty(quint32(r), row);
        }
        rows->setProperty("rows", QVariant::fromValue(list));
        std::vector<double> tableMake, listMake, tableScroll, listScroll;
        for (int round = 0; round < rounds; ++round) {
            // The two views alternate within each round, so a slow change in machine load affects
            // both alike.
            const Times t = measure(view, engine, QStringLiteral("GTableView"), header, rows);
            const Times l = measure(view, engine, QStringLiteral("GListView"), header, rows);
            tableMake.push_back(t.create);
            tableScroll.push_back(t.scroll);
            listMake.push_back(l.create);
            listScroll.push_back(l.scroll);
        }
        const double tm = median(tableMake), lm = median(listMake);
        const double ts = median(tableScroll), ls = median(listScroll);
        // The last two columns divide list by table: 30 ms against 20 ms prints 1.50x.
        std::printf("%-8d %-8d %9.1f ms %9.1f ms %9.1f ms %9.1f ms %7.2fx %7.2fx\n", count, rounds, tm, lm,
                    ts, ls, lm / tm, ls / ts);
        delete rows;
        delete header;
    }
    std::printf("goal: the list within 1.5x of the table\n");
    bench::printLoadAverage("after");
    return 0;
}

#include "bench_views.moc"
