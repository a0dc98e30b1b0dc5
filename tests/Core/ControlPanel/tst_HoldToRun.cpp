// Hold-to-run controls of the motion panels with the real window, the real QML and the
// simulated controller: a jog key's release stops exactly what its press started whatever
// changed meanwhile, and every hold-to-run control (jog key, enabling key, program start,
// back to zero, align) sends its stop on every road a press can end.  The simulator's
// record of hold-to-run violations stays empty throughout.

#include "PanelWindow.h"

#include <TarvixBusiness/Types.h>

#include <QQmlEngine>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

using namespace paneltest;

namespace {

TarvixBusiness::MechUnitRecord unit(const char *name, int type, bool active)
{
    TarvixBusiness::MechUnitRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.type = type;
    r.active = active ? 1 : 0;
    return r;
}

} // namespace

class TestHoldToRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<CMainWindow> m_window;
    QWindow m_other;   // takes the focus away for the focus roads

    // Waits for a frame: the polish before it has laid every row and column out.
    static bool settleLayout()
    {
        QSignalSpy frames(rootWindow(), &QQuickWindow::frameSwapped);
        rootWindow()->update();
        return frames.wait(5000);
    }
    static QObject *singleton()
    {
        const int id = qmlTypeId("TPSingleton", 1, 0, "Singleton");
        return g_pContext->GetQmlEngin()->singletonInstance<QObject *>(id);
    }
    static void openMechUnitPage()
    {
        QQuickItem *panel = item("controlPanel");
        if (!panel->isVisible())
            QVERIFY(QMetaObject::invokeMethod(contextObject("_controlPanel"), "setVisible"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 3000);
        QVERIFY(QMetaObject::invokeMethod(panel, "switchControlPanalPage", Q_ARG(QVariant, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(item("backZeroHold") && item("backZeroHold")->isVisible(), 5000);
    }
    static QQuickItem *holdOf(const QString &control)
    {
        if (control == "jog")
            return item("jogHold_moveYPostive");
        if (control == "enable")
            return item("enableHold");
        if (control == "start")
            return item("startHold");
        if (control == "backZero")
            return item("backZeroHold");
        return item("alignHold");
    }
    // Whether the control's move (or the enabling) is on at the controller.
    static bool controllerHolds(const QString &control)
    {
        if (control == "enable")
            return sim::state().enabled;
        if (control == "start")
            return sim::state().programRunning;
        return moving() == 1;
    }
    static QStringList stopCalls(const QString &control)
    {
        if (control == "jog")
            return argsOf("IJogService::jog").filter(QRegularExpression(QStringLiteral(", 0$")));
        if (control == "enable")
            return argsOf("IControlService::setEnable").filter(QRegularExpression(QStringLiteral("^0$")));
        if (control == "start")
            return argsOf("IDebuger::stopDebugRun");
        if (control == "backZero")
            return argsOf("IJogService::backToZeroStop");
        return argsOf("IJogService::alignEnd");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startWindow(m_window));
        m_other.resize(40, 40);
        rootWindow()->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(rootWindow()->isActive(), 5000);
    }
    void cleanupTestCase() { m_window.reset(); }

    void init()
    {
        if (isPC())
            item("virtualPanel")->setVisible(true);
        // Back to the configured state (connected, manual low speed, enabling on); the
        // record of violations starts empty.
        sim::reset();
        sim::update([](sim::State &s) {
            s.robotType = 6;
            s.debugMode = TarvixBusiness::Debug_Debugging;
            s.stopTimeMs = 100;
            double joints[14] = {10, -20, 30, 7, 80, 33, 0, 0, 0, 0, 0, 0, 0, 0};
            std::copy(joints, joints + 14, s.joints);
        });
        sim::flush();
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        sim::clearCalls();
    }

    void cleanup()
    {
        QVERIFY2(violations().isEmpty(), qPrintable(violations().join("; ")));
        if (!rootWindow()->isActive()) {
            rootWindow()->requestActivate();
            QTRY_VERIFY_WITH_TIMEOUT(rootWindow()->isActive(), 5000);
        }
    }

    // ---- a jog key's release stops what its press started -------------------------------

    void jogReleaseStopsWhatPressStarted_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("robotType");
        QTest::addColumn<int>("coord");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("dir");

        using namespace TarvixBusiness;
        QTest::newRow("J4+ joint, coordinate to world") << "moveAPostive" << 6 << int(Coord_Joint) << "world" << 4 << 0;
        QTest::newRow("RZ- world, coordinate to joint") << "moveAReverse" << 6 << int(Coord_World) << "joint" << 6 << 1;
        QTest::newRow("J6+ base, coordinate to joint") << "moveCPostive" << 6 << int(Coord_Base) << "joint" << 4 << 0;
        QTest::newRow("J4+ type 4110, type to 6") << "moveAPostive" << 4110 << int(Coord_World) << "type6" << 4 << 0;
        QTest::newRow("J6- tool, type to 4") << "moveCReverse" << 6 << int(Coord_Tool) << "type4" << 4 << 1;
        QTest::newRow("J1+ unit changes") << "moveXPostive" << 6 << int(Coord_Joint) << "unit" << 1 << 0;
        QTest::newRow("J3- unit and coordinate change") << "moveZReverse" << 6 << int(Coord_Joint) << "unit+world" << 3 << 1;
        QTest::newRow("J5- nothing changes") << "moveBReverse" << 6 << int(Coord_Wobj) << "" << 5 << 1;
    }
    void jogReleaseStopsWhatPressStarted()
    {
        if (!isPC())
            QSKIP("the jog keys are drawn in the PC layout only");
        QFETCH(QString, method);
        QFETCH(int, robotType);
        QFETCH(int, coord);
        QFETCH(QString, change);
        QFETCH(int, axis);
        QFETCH(int, dir);
        sim::update([=](sim::State &s) {
            s.robotType = robotType;
            s.jogCoordinate = TarvixBusiness::CoordType(coord);
        });
        sim::flush();
        QQuickItem *key = item(qPrintable("jogHold_" + method));
        QVERIFY(key);
        const QString started = QStringLiteral("%1, %2, 1").arg(axis).arg(dir);

        pressOn(key);
        QCOMPARE(argsOf("IJogService::jog"), QStringList{started});
        QCOMPARE(moving(), 1);
        sim::update([change](sim::State &s) {
            if (change.contains("world"))
                s.jogCoordinate = TarvixBusiness::Coord_World;
            if (change == "joint")
                s.jogCoordinate = TarvixBusiness::Coord_Joint;
            if (change == "type6")
                s.robotType = 6;
            if (change == "type4")
                s.robotType = 4;
            if (change.contains("unit")) {
                s.units = {unit("ROB1", 0, false), unit("STN1", 1, true)};
                s.activeUnit = 1;
            }
        });
        sim::flush();
        const double before = sim::state().joints[axis - 1];
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().joints[axis - 1] != before, 5000);   // it moves while held
        releaseOn(key);
        QCOMPARE(argsOf("IJogService::jog"), (QStringList{started, QStringLiteral("%1, %2, 0").arg(axis).arg(dir)}));
        QCOMPARE(moving(), 0);
        QVERIFY(!key->property("held").toBool());
    }

    // A second press of a held key, from another pointer, sends nothing new.
    void heldKeyIsNotPressedTwice()
    {
        if (!isPC())
            QSKIP("the jog keys are drawn in the PC layout only");
        auto *panel = contextObject("m_VPanel");
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, false)));
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, false)));
        QCOMPARE(argsOf("IJogService::jog"), (QStringList{"1, 0, 1", "1, 0, 0"}));
        QCOMPARE(moving(), 0);
    }

    // ---- every road a press can end --------------------------------------------------------

    void everyRoadSendsTheStop_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("road");
        const QStringList roads{"released", "cancelled", "hidden", "disabled", "page closed", "window focus",
                                "application focus"};
        for (const char *control : {"jog", "enable", "start", "backZero", "align"})
            for (const QString &road : roads)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(control, road))) << QString(control) << road;
    }
    void everyRoadSendsTheStop()
    {
        QFETCH(QString, control);
        QFETCH(QString, road);
        const bool onVirtualPanel = control == "jog" || control == "enable" || control == "start";
        if (onVirtualPanel && !isPC())
            QSKIP("the virtual key panel is drawn in the PC layout only");

        if (control == "enable")
            sim::update([](sim::State &s) { s.enabled = false; });
        if (control == "start")
            singleton()->setProperty("curWindowName", singleton()->property("editorWindowName"));
        if (!onVirtualPanel)
            openMechUnitPage();
        if (control == "align") {
            QQuickItem *dialog = item("alignDialog");
            dialog->setVisible(true);
            QTRY_VERIFY_WITH_TIMEOUT(item("alignHold")->isVisible(), 3000);
        }
        sim::flush();
        sim::clearCalls();
        QQuickItem *hold = holdOf(control);
        QVERIFY(hold && hold->isVisible());
        // Rows lay their items out again when one comes back: press where it stands now.
        QVERIFY(settleLayout());

        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        QVERIFY(hold->property("held").toBool());
        QCOMPARE(stopCalls(control), QStringList());

        QQuickItem *hidden = nullptr;
        if (road == "released") {
            releaseOn(hold);
        } else if (road == "cancelled") {
            hold->ungrabMouse();
        } else if (road == "hidden") {
            hidden = hold->parentItem();
            hidden->setVisible(false);
        } else if (road == "disabled") {
            hold->setEnabled(false);
        } else if (road == "page closed") {
            if (onVirtualPanel) {
                hidden = item("virtualPanel");
                hidden->setVisible(false);
            } else {
                QVERIFY(QMetaObject::invokeMethod(item("controlPanel"), "close"));
            }
        } else if (road == "window focus") {
            m_other.show();
            m_other.requestActivate();
            QTRY_VERIFY_WITH_TIMEOUT(!rootWindow()->isActive(), 5000);
        } else if (road == "application focus") {
            QWindowSystemInterface::handleWindowActivated(nullptr);
            QWindowSystemInterface::flushWindowSystemEvents();
            QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive, 5000);
        }

        QTRY_COMPARE_WITH_TIMEOUT(stopCalls(control).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        QVERIFY(!hold->property("held").toBool());
        // A release after the stop sends nothing more.
        if (road != "released")
            QTest::mouseRelease(rootWindow(), Qt::LeftButton, {}, centreOf(hold));
        QCOMPARE(stopCalls(control).size(), 1);

        // Back to the start picture for the next row.
        if (hidden)
            hidden->setVisible(true);
        hold->setEnabled(true);
        m_other.hide();
        if (control == "align")
            item("alignDialog")->setVisible(false);
        singleton()->setProperty("curWindowName", QStringLiteral("首页"));
    }
};

QTEST_MAIN(TestHoldToRun)
#include "tst_HoldToRun.moc"
