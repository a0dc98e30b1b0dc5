// The monitor's pages on a real QML engine against the simulated controller: the working-data
// tab refreshing while a belt runs, its pause and recount buttons and the disc belt's header,
// the vision tab's belt list, link row and report text, and the close button.  Pictures of
// both tabs go into the sandbox when a real X server runs the test (xvfb-run).

#include <CFollowCondition.h>
#include <CFollowFunc.h>
#include <OperatorTap.h>
#include <ShellStandIn.h>

#include <Ambrel/GlobalContext.h>
#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <TarvixLog/Knobs.h>

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace FollowCraft;

namespace {
constexpr int kLong = 15000;
QString sandbox() { return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")); }

std::vector<uint8_t> masterItem(uint16_t t, float first)
{
    std::vector<uint8_t> item(26, 0);
    std::memcpy(item.data(), &t, 2);
    for (int i = 0; i < 6; ++i) {
        const float v = first + float(i) * 1.5f;
        std::memcpy(item.data() + 2 + 4 * i, &v, 4);
    }
    return item;
}
} // namespace

class TestFollowMonitorPages : public QObject
{
    Q_OBJECT

    ShellStandIn m_shell;
    std::unique_ptr<CFollowFunc> m_store;
    std::unique_ptr<CFollowCondition> m_monitor;
    std::unique_ptr<QObject> m_window;

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_window.get()); }
    QQuickItem* find(const char* name) const { return m_window->findChild<QQuickItem*>(QLatin1String(name)); }
    QString valueOf(const char* line) const
    {
        QQuickItem* l = find(line);
        return l ? l->property("value").toString() : QString();
    }
    void click(QQuickItem* item) { QVERIFY(Operator::tap(item)); }
    void picture(const QString& name) { QVERIFY(Operator::picture(window(), name)); }
    // A list property of the QML, which may hold a script array.
    static QStringList listOf(const QVariant& v)
    {
        return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant().toStringList() : v.toStringList();
    }
    void showTab(int index)
    {
        find("monitorTabs")->setProperty("currentIndex", index);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        TarvixLog::knobs::setLogFolder((sandbox() + QStringLiteral("/log/")).toStdString());
        TarvixLog::knobs::registerAllMetaTypes();
        QVERIFY(simtest::start());
        simtest::resetConnected();
        auto* engine = new QQmlEngine(this);
        sim::setQmlEngine(engine);
        m_shell.publish(engine, {"TR", "_log", "_globalTipPopup", "Cfg"});

        // Belts 1 and 3 monitored; belt 1 runs with a workpiece every 2000 counts, belt 3 is
        // a disc.  The link's two ends are known.
        m_store = std::make_unique<CFollowFunc>();
        m_store->setBeltEnableFlag(1, true);
        m_store->setBeltMonitorFlag(1, true);
        m_store->setBeltEnableFlag(3, true);
        m_store->setBeltMonitorFlag(3, true);
        QVERIFY(m_store->selectBelt(3));
        m_store->setBeltType(1);
        m_store->setConfigLoaded(true);
        sim::update([](sim::State& s) {
            s.userMode = 3;
            s.conveyor.traffic[1].pitch = 2000;
            s.conveyor.belts[1].resolution = 8.0;
            s.conveyor.belts[1].beyondBoundary = 4;
            s.conveyor.oneToMore.remoteDevices[0] = {"192.168.1.20", 6000, 1};
            s.conveyor.oneToMore.remoteDevices[1] = {"192.168.1.31", 6001, 0};
        });
        sim::conveyor::setBeltSpeed(1, 2400);
        m_monitor = std::make_unique<CFollowCondition>(m_store.get());

        QQmlComponent component(engine);
        component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                          "Window { width: 800; height: 404; visible: true; color: 'white'\n"
                          "  Loader { anchors.fill: parent; source: 'qrc:/FollowCraft/View/MonitorFollowCondition.qml' } }",
                          QUrl(QStringLiteral("qrc:/tst_FollowMonitorPages.qml")));
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(find("monitorFollowCondition"), kLong);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_monitor.reset();
        m_store.reset();
    }

    // The tab shown first refreshes the first monitored belt while it runs.
    void workingDataTab()
    {
        QQuickItem* tab = find("monitorCondition");
        QVERIFY(tab && tab->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(listOf(tab->property("belts")), (QStringList{"1", "3"}), kLong);
        QCOMPARE(m_monitor->beltIndex(), 1);
        QVERIFY(m_monitor->isRefreshing());
        QTRY_VERIFY_WITH_TIMEOUT(valueOf("encoderLine") != QStringLiteral("0"), kLong);
        const QString first = valueOf("encoderLine");
        QTRY_VERIFY_WITH_TIMEOUT(valueOf("encoderLine") != first, kLong);
        QCOMPARE(valueOf("speedLine"), QStringLiteral("300.000"));
        QTRY_VERIFY_WITH_TIMEOUT(valueOf("detectedLine").toInt() > 0, kLong);
        QCOMPARE(find("queueTable")->property("rowCount").toInt(), 10);
        picture(QStringLiteral("monitor_condition.png"));
    }

    void pauseAndRecount()
    {
        QQuickItem* pause = find("detectedLine")->property("button").value<QQuickItem*>();
        click(pause);
        QTRY_VERIFY_WITH_TIMEOUT(!m_monitor->isRefreshing(), kLong);
        QCOMPARE(m_shell.operations.last(), QStringLiteral("点击 跟随工艺->监控->暂停"));
        QCOMPARE(pause->property("text").toString(), QStringLiteral("刷新"));
        click(pause);
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->isRefreshing(), kLong);
        QCOMPARE(m_shell.operations.last(), QStringLiteral("点击 跟随工艺->监控->刷新"));

        QVERIFY(sim::state().conveyor.belts[1].beyondBoundary > 0);
        sim::conveyor::clearExchanges();
        click(find("beyondLine")->property("button").value<QQuickItem*>());
        QTRY_VERIFY_WITH_TIMEOUT(!sim::conveyor::exchanges(1556).empty(), kLong);
        QCOMPARE(m_shell.operations.last(), QStringLiteral("点击 跟随工艺->工况数据->重新计数"));
    }

    // A disc belt measures the queue's distances in degrees.
    void discBelt()
    {
        QQuickItem* table = find("queueTable");
        auto heading = [table] {
            QObject* header = table->property("headerModel").value<QObject*>();
            QObject* element = nullptr;
            QMetaObject::invokeMethod(header, "get", QGenericReturnArgument("GHeaderElement*", &element),
                                      Q_ARG(int, 2));
            return element ? element->property("name").toString() : QString();
        };
        QCOMPARE(heading(), QStringLiteral("工件距离(mm)"));
        // As the belt list does when belt 3 is chosen; back to belt 1 for the next case,
        // whatever this one finds.
        const auto firstBelt = qScopeGuard([this] {
            find("beltBox")->setProperty("currentIndex", 0);
            m_monitor->setBeltIndex(1);
        });
        find("beltBox")->setProperty("currentIndex", 1);
        m_monitor->setBeltIndex(3);
        QCOMPARE(m_monitor->beltType(), 1);
        QCOMPARE(heading(), QStringLiteral("工件距离(°)"));
        QTRY_COMPARE_WITH_TIMEOUT(valueOf("encoderLine"), QStringLiteral("0"), kLong);   // belt 3 stands
        picture(QStringLiteral("monitor_condition_disc.png"));
    }

    // The vision tab: the monitored belts by name, the link's row, the reports once unpaused.
    void visionTab()
    {
        showTab(1);
        QQuickItem* tab = find("monitorVision");
        QTRY_VERIFY_WITH_TIMEOUT(tab->isVisible(), kLong);
        QVERIFY(!m_monitor->isRefreshing());
        QVERIFY(m_monitor->isVisionMonitored());
        QCOMPARE(listOf(tab->property("belts")), (QStringList{"传送带1", "传送带3"}));
        QCOMPARE(int(sim::state().conveyor.oneToMore.monitorBelt), 1);

        QObject* rows = find("linkTable")->property("tableModel").value<QObject*>();
        auto row = [rows] {
            QVariant r;
            QMetaObject::invokeMethod(rows, "getRow", Q_RETURN_ARG(QVariant, r), Q_ARG(int, 0));
            return r.toMap();
        };
        QCOMPARE(row().value("ControlAddr").toString(), QStringLiteral("192.168.1.20:6000"));
        QCOMPARE(row().value("RemoteAddr").toString(), QStringLiteral("192.168.1.31:6001"));
        QCOMPARE(row().value("Status").toBool(), false);

        // The remote device comes on line: its row follows, the controller's end stays.
        sim::update([](sim::State& s) { s.conveyor.oneToMore.remoteDevices[1].state = 1; });
        QTRY_VERIFY_WITH_TIMEOUT(row().value("Status").toBool(), kLong);
        QCOMPARE(row().value("ControlAddr").toString(), QStringLiteral("192.168.1.20:6000"));

        // Paused at first: a report is kept but not shown; unpaused, the kept text appears
        // and new reports are appended.
        QQuickItem* report = find("visionReport");
        QSignalSpy lines(m_monitor.get(), &CFollowCondition::monitorVisionInfoChanged);
        sim::update([](sim::State& s) {
            const char text[] = "(612.50,388.25);(640.00,402.75)";
            s.conveyor.oneToMore.masterStream.assign(text, text + sizeof text);
            s.conveyor.oneToMore.masterItems = {masterItem(1, 102.5f), masterItem(2, 230.25f)};
        });
        QVERIFY(lines.wait(kLong));
        QCOMPARE(report->property("text").toString(), QString());
        click(find("visionPause"));
        QCOMPARE(m_shell.operations.last(), QStringLiteral("点击 跟随工艺->视觉数据->刷新"));
        QTRY_VERIFY_WITH_TIMEOUT(report->property("text").toString().contains(QStringLiteral("个数：2")), kLong);
        sim::update([](sim::State& s) {
            s.conveyor.oneToMore.masterItems = {masterItem(3, 355.0f), masterItem(4, 471.5f), masterItem(5, 590.0f)};
        });
        QTRY_VERIFY_WITH_TIMEOUT(report->property("text").toString().contains(QStringLiteral("个数：3")), kLong);
        QVERIFY(report->property("text").toString().contains(QStringLiteral("个数：2")));
        picture(QStringLiteral("monitor_vision.png"));
    }

    // Leaving the vision tab ends the vision events; the working-data tab refreshes again.
    void backToWorkingData()
    {
        showTab(0);
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->isRefreshing(), kLong);
        QVERIFY(!m_monitor->isVisionMonitored());
    }

    void closeButton()
    {
        QQuickItem* page = find("monitorFollowCondition");
        QSignalSpy closed(page, SIGNAL(sigClose()));
        click(find("monitorClose"));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(m_shell.operations.last(), QStringLiteral("点击 跟随工艺->监控->关闭"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isVisible(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!m_monitor->isRefreshing(), kLong);
    }
};

QTEST_MAIN(TestFollowMonitorPages)
#include "tst_FollowMonitorPages.moc"
