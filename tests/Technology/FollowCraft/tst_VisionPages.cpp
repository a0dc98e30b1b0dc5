// The vision link's and the one-to-many pages on a real QML engine with "_follow" (the
// conveyor plug-in's root object) against the simulated controller and a camera on loopback:
// connecting and testing from the link page, the nine points fetched into the table, the
// master's and the slave's views, the slave's question on closing with edits, and the
// connection events while a page is shown.  Pictures of every page go into the sandbox when
// a real X server runs the test (xvfb-run).

#include "CameraPeer.h"
#include "ControllerFixture.h"

#include <OperatorTap.h>
#include <ShellStandIn.h>

#include <CFollowFunc.h>
#include <OneToMoreControl.h>

#include <InitLog.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Camera/CameraLink.h>
#include <Simulator/Conveyor/Conveyor.h>

#include <QLibrary>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QueuedSignalSpy.h>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace FollowCraft;

namespace {
using InstanceFn = QObject* (*)();
// Empty when PENDARA_SANDBOX is not set. initTestCase() stops on that, as the log folder is built
// by appending "/log/" and would otherwise land at the root of the disk.
QString sandbox() { return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")); }
}

// The controller fixture, the shell and the plug-in object are shared by the cases; init() puts
// the simulated state, the controller's file and the camera back to a known start. A case opens
// its page with show(), works it through find(), click() and call(), and judges the result by item
// properties, recorded messages and what the camera peer counted. The object names in the QML
// pages are therefore part of what these cases rely on.
class TestVisionPages : public QObject
{
    Q_OBJECT

    ControllerFixture m_fx;
    // Provides the context names the pages expect from the shell, and records in "operations" the
    // texts they log for the operator's actions.
    ShellStandIn m_shell;
    QObject* m_follow = nullptr;
    // Made anew in init(), so connections() and closedByClient() count for one case only, and a
    // reply set with setReply() does not reach the next case.
    std::unique_ptr<CameraPeer> m_camera;

    // A window showing one page of the plug-in, as the page frame's sub-page area does.
    struct Shown {
        // Owns the whole page: "page" is the item inside this window's Loader and must not be used
        // once the Shown is gone. A case closes its window simply by returning.
        std::unique_ptr<QObject> window;
        QObject* page = nullptr;
        QQuickWindow* quick() const { return qobject_cast<QQuickWindow*>(window.get()); }
        QObject* find(const char* name) const { return window->findChild<QObject*>(QLatin1String(name)); }
    };
    // The engine is the global context's, because "_follow" and the shell's names live in its root
    // context. For example, 404 and "SlaveControl.qml" give an 800 x 404 window loading
    // qrc:/FollowCraft/View/SlaveControl.qml. Failures here only warn; a page that did not load
    // stays null and the caller's QVERIFY(s.page) ends the case.
    Shown show(const QString& file, int height)
    {
        Shown s;
        QQmlComponent component(g_pContext->GetQmlEngin());
        component.setData(QStringLiteral("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                                         "Window { width: 800; height: %1; visible: true; color: 'white'\n"
                                         "  Loader { objectName: 'pageLoader'; anchors.fill: parent; "
                                         "source: 'qrc:/FollowCraft/View/%2' } }")
                              .arg(height).arg(file).toUtf8(),
                          QUrl(QStringLiteral("qrc:/tst_VisionPages.qml")));
        s.window.reset(component.create());
        if (!s.window) {
            qWarning("%s", qPrintable(component.errorString()));
            return s;
        }
        QObject* loader = s.find("pageLoader");
        // 2 is Loader.Loading. The wait also ends on Loader.Error, in which case "item" is null
        // and so is the page.
        if (!QTest::qWaitFor([&] { return loader->property("status").toInt() != 2; }, 10000))
            qWarning("the page is still loading");
        s.page = loader->property("item").value<QObject*>();
        // Taps and pictures need a window that is really on the screen, so nothing is returned to
        // the case before it is exposed.
        if (!QTest::qWaitForWindowExposed(s.quick()))
            qWarning("the window was not shown");
        return s;
    }
    void picture(const Shown& s, const QString& name) { QVERIFY(Operator::picture(s.quick(), name)); }
    // The operator taps the button where it is drawn, once its layout has settled.
    static void click(QObject* button) { QVERIFY(Operator::tap(button)); }
    static QVariant call(QObject* o, const char* method, const QVariant& a = {})
    {
        // Functions written in QML take and return QVariant, so both arguments must be declared as
        // such for the call to be matched. An invalid "a" means a function without parameters. If
        // the call fails, r stays invalid and the caller's comparison shows it.
        QVariant r;
        if (a.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a));
        else
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r));
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        // Set before the fixture starts and before initLog(), so that the log is written into the
        // sandbox.
        TarvixLog::knobs::setLogFolder((sandbox() + QStringLiteral("/log/")).toStdString());
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
        QVERIFY(initLog());
        pendaraInitResources();
        QQmlEngine* engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/Singleton.qml")), "TPSingleton", 1, 0, "Singleton");
        // Published before the plug-in is loaded and any page is created, as the pages look these
        // names up in the root context.
        m_shell.publish(engine, {"TR", "_log", "_globalTipPopup", "Cfg"});

        // Static, and never unloaded: the code behind m_follow lives in this library.
        static QLibrary lib(MARLISH_FILE);
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        // The entry point that Qt's plug-in macro exports. It is resolved by hand here, and
        // calling it creates the plug-in's root object.
        auto instance = reinterpret_cast<InstanceFn>(lib.resolve("qt_plugin_instance"));
        QVERIFY(instance);
        m_follow = instance();
        QVERIFY(m_follow);
        // Creating the instance must also have published it as "_follow". The pages then work on
        // the very object that the cases set up through m_follow.
        QCOMPARE(engine->rootContext()->contextProperty("_follow").value<QObject*>(), m_follow);
    }

    void init()
    {
        // A link left open by the previous case would still point at that case's camera, which no
        // longer exists.
        sim::camera::controllerCamera().close();
        simtest::resetConnected();
        sim::update([](sim::State& s) {
            s.userMode = 3;
            // The first slave's address is what the master page shows, and the second is what the
            // slave page shows as its own. Changing either changes the texts expected in those two
            // cases.
            s.conveyor.oneToMore.slaves[0] = {"192.168.1.5", 6000, 0};
            s.conveyor.oneToMore.slaves[1] = {"192.168.1.9", 6001, 0};
            s.conveyor.oneToMore.masterConnected = {{1, 0, 0, 0}};
        });
        sim::conveyor::clearExchanges();
        m_fx.messages.clear();
        m_shell.operations.clear();
        QVERIFY(m_fx.seed(std::vector<FollowCoorCfg>(16)));
        // The controller's file was just replaced: the conveyor page reads it (as a belt
        // selection does) before any of its sub-pages opens.  A page that kept the previous
        // case's copy would refuse every save over the new file.
        QVERIFY(m_follow->setProperty("beltIndex", 0));
        // A start value that is not the expected 0, so a call that never fills in the result fails
        // the comparison.
        int loaded = -9;
        QVERIFY(QMetaObject::invokeMethod(m_follow, "loadParam", Q_RETURN_ARG(int, loaded)));
        QCOMPARE(loaded, 0);
        m_camera = std::make_unique<CameraPeer>();
        QVERIFY(m_camera->listen());
    }

    void cleanup()
    {
        // The controller's side is closed while the peer still exists; only then is the peer
        // destroyed.
        sim::camera::controllerCamera().close();
        m_camera.reset();
    }

    // Nothing else here owns the instance. If initTestCase() failed before creating it, the
    // pointer is still null and the delete does nothing.
    void cleanupTestCase() { delete m_follow; }

    // Connect and test from the page, as the operator does.
    void linkPageConnectsAndTests()
    {
        Shown s = show("VisionCommunication.qml", 404);
        QVERIFY(s.page);
        picture(s, "vision_communication_unconnected.png");
        const char* ip[] = {"127", "0", "0", "1"};
        for (int i = 0; i < 4; ++i)
            s.find(qPrintable(QStringLiteral("visionIp%1").arg(i)))->setProperty("text", ip[i]);
        s.find("visionPort")->setProperty("text", QString::number(m_camera->port()));
        s.find("visionSendText")->setProperty("text", "T1");
        s.find("visionHead")->setProperty("text", "T");
        s.find("visionSeparator")->setProperty("text", ",");
        s.find("visionTerminator")->setProperty("text", ";");
        click(s.find("visionConnectButton"));
        // Counted at the camera, so the label checked next stands for a real connection and not
        // just a changed text.
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->connections(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.find("visionLinkState")->property("text").toString(), QStringLiteral("已连接"), 10000);
        QCOMPARE(s.find("visionConnectButton")->property("text").toString(), QStringLiteral("断开"));
        // The address cannot be edited while the link is up.
        QVERIFY(!s.find("visionIp0")->property("enabled").toBool());

        click(s.find("visionTestButton"));
        // The peer's default answer is the received text behind "ok:", so "T1" comes back as
        // "ok:T1". It does not begin with the configured head "T" and is still shown: the test
        // displays the answer as it came.
        QTRY_COMPARE_WITH_TIMEOUT(s.find("visionAnswer")->property("text").toString(), QStringLiteral("ok:T1"), 10000);
        QVERIFY(m_shell.operations.contains("点击 跟随工艺->视觉通讯配置->连接"));
        QVERIFY(m_shell.operations.contains("点击 跟随工艺->视觉通讯配置->相机通讯测试"));
        picture(s, "vision_communication_connected.png");

        // The same button now reads "断开", so this tap disconnects.
        click(s.find("visionConnectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.find("visionLinkState")->property("text").toString(), QStringLiteral("未连接"), 10000);
        // The label alone would not prove that the socket was closed; the camera has to see it
        // too.
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->closedByClient(), 1, 10000);
    }

    // The nine points fetched from the camera fill the table; a malformed answer leaves it.
    void pointsPageFetchesNinePoints()
    {
        int connected = -9;
        const QVariantMap params{{"IPAddr", "127.0.0.1"}, {"PortNum", QString::number(m_camera->port())},
                                 {"Data", "T1"}, {"HeadTcp", "T"}, {"Separator", ","}, {"Terminator", ";"}};
        // A direct call, so "connected" holds the result on return. The port travels as text, as
        // it does from the page's field.
        QVERIFY(QMetaObject::invokeMethod(m_follow, "cameraConnect", Qt::DirectConnection,
                                          Q_RETURN_ARG(int, connected), Q_ARG(QVariantMap, params)));
        QCOMPARE(connected, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->connections(), 1, 10000);
        Shown s = show("DetectSettingVisionPoint.qml", 382);
        QVERIFY(s.page);
        // Head "T", then nine "x,y" pairs, each ended by the terminator ";".
        m_camera->setReply([](const QByteArray&) {
            return QByteArray("T,101.5,-20.25;102,-21;103,-22;104,-23;105,-24;106,-25;107,-26;108,-27;109,-28;");
        });
        click(s.find("visionFetchButton"));
        // Read without waiting: the fetch has to be finished when click() returns.
        QVariantMap data = call(s.page, "getData").toMap();
        QVariantList points = data["Points"].toList();
        QCOMPARE(points.size(), 9);
        // The table holds text with three decimals: 101.5 becomes "101.500" and -20.25 becomes
        // "-20.250".
        QCOMPARE(points[0].toList(), (QVariantList{"101.500", "-20.250"}));
        QCOMPARE(points[8].toList(), (QVariantList{"109.000", "-28.000"}));
        picture(s, "vision_points.png");

        // Well formed but only two points, so the message carries the count 2 and the first row
        // must still read 101.500 and not 1.000.
        m_camera->setReply([](const QByteArray&) { return QByteArray("T,1,2;3,4;"); });
        click(s.find("visionFetchButton"));
        QVERIFY(m_fx.waitSaid("数量错误 2"));
        points = call(s.page, "getData").toMap()["Points"].toList();
        QCOMPARE(points[0].toList(), (QVariantList{"101.500", "-20.250"}));
    }

    void masterPageShowsSlaves()
    {
        auto records = std::vector<FollowCoorCfg>(16);
        records[0].VisionOneToMorePara.State = 1;
        records[0].VisionOneToMorePara.DeviceNum = 3;
        // Replaces the default records from init(), and has to come before masterInfo() reads
        // them.
        QVERIFY(m_fx.seed(records));
        CFollowFunc store;
        OneToMoreControl control(&store);
        const QVariantMap info = control.masterInfo();

        QueuedSignalSpy changed(m_follow, SIGNAL(sigMasterConnectInfoChanged()));
        Shown s = show("MasterControl.qml", 404);
        QVERIFY(s.page);
        call(s.page, "show", info);
        QCOMPARE(s.find("masterAddress")->property("text").toString(), QStringLiteral("主控IP：192.168.1.5:6000"));
        picture(s, "master_control.png");

        // Shown: the connection events reach the page; hidden: they do not.
        sim::conveyor::fireEvent("Events_MasterConnectChanged");
        // wait() only reports a signal that arrives after it starts. The count covers one that was
        // already delivered by then.
        QVERIFY(changed.wait(10000) || changed.count() == 1);
        s.page->setProperty("visible", false);
        sim::conveyor::fireEvent("Events_MasterConnectChanged");
        // Flushing the events and then running the event loop gives a wrongly forwarded signal its
        // chance to arrive, so a count still at 1 means it was withheld and not merely late.
        QVERIFY(sim::conveyor::flushEvents());
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    void slavePageAsksBeforeLosingEdits()
    {
        auto records = std::vector<FollowCoorCfg>(16);
        records[0].VisionOneToMorePara.State = 1;
        records[0].VisionOneToMorePara.DeviceType = 2;
        records[0].VisionOneToMorePara.DeviceIndex = 3;
        std::strcpy(records[0].VisionOneToMorePara.MasterIP, "192.168.1.5");
        QVERIFY(m_fx.seed(records));
        CFollowFunc store;
        OneToMoreControl control(&store);
        const QVariantMap info = control.slaveInfo();

        QueuedSignalSpy changed(m_follow, SIGNAL(sigSlaveConnnectInfoChanged()));
        Shown s = show("SlaveControl.qml", 404);
        QVERIFY(s.page);
        call(s.page, "show", info);
        QCOMPARE(s.find("slaveIp3")->property("text").toString(), QStringLiteral("5"));
        // The slave's own address comes from the controller's slave list, not from the record,
        // which holds only the master's address and the member index 3.
        QCOMPARE(s.find("slaveOwnAddress")->property("text").toString(), QStringLiteral("192.168.1.9:6001"));
        QCOMPARE(s.find("slaveMemberIndex")->property("text").toString(), QStringLiteral("3"));
        // Filling the fields from "info" must not count as an edit, or closing an untouched page
        // would ask as well.
        QVERIFY(!s.page->property("edited").toBool());
        picture(s, "slave_control.png");

        sim::conveyor::fireEvent("Events_SlaveConnectChanged");
        QVERIFY(changed.wait(10000) || changed.count() == 1);

        s.find("slaveIp3")->setProperty("text", "6");
        QVERIFY(s.page->property("edited").toBool());
        QSignalSpy closed(s.page, SIGNAL(sigClose()));
        click(s.find("slaveCloseButton"));
        // Either property will do, so the check holds whether the box is a plain item or a popup.
        QTRY_VERIFY_WITH_TIMEOUT(s.find("slaveUnsavedBox")->property("visible").toBool()
                                     || s.find("slaveUnsavedBox")->property("opened").toBool(), 5000);
        // The page may not close while the question is unanswered.
        QCOMPARE(closed.count(), 0);
        picture(s, "slave_control_unsaved.png");
    }
};

QTEST_MAIN(TestVisionPages)
#include "tst_VisionPages.moc"
