// The conveyor page on a real QML engine with "_follow" from the plug-in file, against the
// simulated controller and a real FTP server on 127.0.0.1: the home page's belt table, the
// wizard's steps by belt and detection kind, the saves of the frame, the buttons following
// the operator's rights, and the parameter pages filled from the controller's file.  Pictures
// of the frame and every parameter page go into the sandbox under xvfb-run.

#include "ConveyorPageWindow.h"

#include <FtpTestServer.h>
#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <TarvixUtil/Ftp.h>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FollowCraft;
using namespace ConveyorPages;

namespace {
const char kPassword[] = "Wz-3k8q";
}

class TestFollowCraftPages : public QObject
{
    Q_OBJECT

    FtpTestServer m_server;
    ShellStandIn m_shell;
    QLibrary m_plugin;
    QObject *m_follow = nullptr;
    std::unique_ptr<QObject> m_window;
    QStringList m_messages;   // the message bar

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    static QObject *findIn(QObject *root, const QString &name) { return Operator::findIn(root, name); }
    QObject *find(const char *name) const { return findInWindow(m_window.get(), QLatin1String(name)); }
    QObject *frame() const { return find("followCraftPage"); }
    // An object's property; an invalid value when the object is not there.
    QVariant prop(const char *name, const char *property) const
    {
        QObject *o = find(name);
        if (!o)
            qWarning("no object %s", name);
        return o ? o->property(property) : QVariant();
    }
    int currentPage() const { return frame()->property("currentPage").toInt(); }
    void setPage(int id)
    {
        frame()->setProperty("currentPage", id);
        QCoreApplication::processEvents();
    }
    // Calls a QML function with up to five arguments (the valid ones, in order).
    QVariant js(QObject *o, const char *method, QVariant a = {}, QVariant b = {}, QVariant c = {}, QVariant d = {},
                QVariant e = {})
    {
        QVariant r;
        QVariant v[5] = {a, b, c, d, e};
        int n = 0;
        while (n < 5 && v[n].isValid())
            ++n;
        QGenericArgument g[5];
        for (int i = 0; i < n; ++i)
            g[i] = Q_ARG(QVariant, v[i]);
        if (!QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), g[0], g[1], g[2], g[3], g[4]))
            qWarning("cannot call %s with %d arguments", method, n);
        return r;
    }
    // The operator taps the button where it is drawn, once its layout has settled.
    void click(const char *name)
    {
        QObject *b = find(name);
        QVERIFY2(b, name);
        QVERIFY2(Operator::tap(b), name);
    }
    void picture(const QString &name) { ConveyorPages::picture(window(), name); }
    bool said(const QString &text) const { return ConveyorPages::said(m_messages, text); }
    // The conveyor page in an 800 x 480 window, on the page object "_follow".
    void openWindow()
    {
        QString error;
        m_window = ConveyorPages::openWindow(ConveyorPage, QStringLiteral("tst_FollowCraftPages"), &error);
        QVERIFY2(m_window, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY_WITH_TIMEOUT(frame(), 10000);
    }
    // The wizard's vision page, opened by an administrator, its trigger output loaded.
    void openVisionPage(QObject *&page, QObject *&field)
    {
        sim::update([](sim::State &s) { s.userMode = 3; });
        m_follow->setProperty("detectType", 0);
        setPage(5);
        page = find("followDetectVision");
        field = find("followTriggerDo");
        QVERIFY(page && field);
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("17"));
    }
    void seedController(std::function<void(std::vector<FollowCoorCfg> &)> change = {})
    {
        std::vector<FollowCoorCfg> list = seedBelts();
        list[0].BasicPara.DetectType = 2;
        list[0].DetectPara.VisionPara.CaliErr = {0.12, 0.34, 0.56, 0.78, 0.011, 0.012, 0, 0};
        list[0].DetectPara.SensorPara = {12, 1, 3, 45.5, {100, 200, 30}, {110, 210, 31}};
        list[0].DetectPara.VisionPara.CameraBasicPara.ShotDist = 250;
        list[0].DetectPara.VisionPara.CameraBasicPara.DelayDist = 35;
        if (change)
            change(list);
        QVERIFY(writeControllerFile(controllerFileText(list)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareSandbox(kPassword));
        QVERIFY2(m_server.start(storeRoot(), "robot", kPassword), qPrintable(m_server.error()));
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = m_server.port();
        settings.loopbackOnly = true;
        settings.timeoutMs = 10000;
        ftp::set_client_settings(settings);
        seedController();
        QVERIFY(startProgram(&m_shell));
        QString error;
        m_follow = loadPlugin(m_plugin, &error);
        QVERIFY2(m_follow, qPrintable(error));
        collectMessages(this, m_messages);

        openWindow();
        // The page loads the controller's file as it shows.
        QTRY_COMPARE_WITH_TIMEOUT(prop("followBeltTypeLine", "value").toString(), QStringLiteral("直线型"),
                                  10000);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        delete m_follow;
    }

    void init()
    {
        sim::update([](sim::State &s) {
            s.userMode = 1;
            s.conveyor.checks.clear();
        });
        m_shell.tips.clear();
        m_messages.clear();
        // The belt and detection types of the start, and no question left open, also after a
        // case that failed before it put them back.
        if (QObject *box = find("followConfirmBox"); box && shown(box))
            QMetaObject::invokeMethod(box, "close");
        m_follow->setProperty("beltType", 0);
        m_follow->setProperty("detectType", 2);
        setPage(10);
    }

    void homePage()
    {
        QVERIFY(shown(find("followMain")));
        QVERIFY(!shown(find("followParamPages")));
        // The set-up pages are made when first shown, not with the page.
        for (const char *name : {"followBasicParam", "followBoundaryLine", "followDetectVision", "followDetectSensor"})
            QVERIFY2(!find(name), name);
        QCOMPARE(prop("followCompDX", "text").toString(), QStringLiteral("1.500"));
        QCOMPARE(prop("followCompDC", "text").toString(), QStringLiteral("-0.125"));
        QVERIFY(prop("followEnable0", "checked").toBool());
        QVERIFY(prop("followSelect0", "checked").toBool());
        QVERIFY(shown(find("followSave")));
        QVERIFY(!shown(find("followNextStep")));
        picture("follow_home.png");
        QObject *scroll = find("followHomeScroll");
        QVERIFY(scroll);
        const qreal end = scroll->property("contentHeight").toReal() - scroll->property("height").toReal();
        QVERIFY(end > 0);
        const auto backToTop = qScopeGuard([scroll] { scroll->setProperty("contentY", 0); });
        scroll->setProperty("contentY", end);
        QVERIFY(shown(find("followMasterSlaveSwitch")));
        picture("follow_home_lower.png");
    }

    // Stepping back from a changed page asks first; cancelling steps back without saving and
    // puts the loaded values back.
    void changedPageAsksBeforeStepBack()
    {
        QObject *page = nullptr, *field = nullptr;
        openVisionPage(page, field);
        QVERIFY(page && field);
        const int commits = sim::state().conveyor.belts[0].commits;
        field->setProperty("text", "99");
        js(page, "addValue", "TriggerDoId", "99");
        click("followLastStep");
        QObject *box = find("followConfirmBox");
        QVERIFY(shown(box));
        picture("follow_confirm.png");
        QVERIFY(Operator::tap(findIn(box, "cancelButton")));
        QVERIFY(!box->property("visible").toBool());
        QCOMPARE(currentPage(), 3);
        QCOMPARE(page->property("modifyed").toBool(), false);
        QCOMPARE(field->property("text").toString(), QStringLiteral("17"));
        QCOMPARE(sim::state().conveyor.belts[0].commits, commits);
        m_follow->setProperty("detectType", 2);
    }

    // Enabling a belt that is not selected, or monitoring one not enabled, is refused with a
    // tip and the box stays as it was.
    void beltTable_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("tip");
        QTest::newRow("enable an unselected belt") << 2 << 2 << "followEnable2" << "请先选中传送带";
        QTest::newRow("monitor a disabled belt") << 3 << 3 << "followMonitor3" << "请先使能";
    }

    void beltTable()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, cell);
        QFETCH(QString, tip);
        QObject *home = find("followMain");
        js(home, "cellClicked", row, column, true);
        QCOMPARE(m_shell.tips, QStringList{tip});
        QCOMPARE(prop(cell.toLatin1().constData(), "checked"), QVariant(false));
    }

    void wizardSteps_data()
    {
        QTest::addColumn<int>("beltType");
        QTest::addColumn<int>("detectType");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("basic -> encoder") << 0 << 0 << true << 0 << 1;
        QTest::newRow("encoder -> height") << 0 << 0 << true << 1 << 2;
        QTest::newRow("height -> line bounds") << 0 << 0 << true << 2 << 3;
        QTest::newRow("height -> disc bounds") << 1 << 0 << true << 2 << 4;
        QTest::newRow("bounds -> vision") << 0 << 0 << true << 3 << 5;
        QTest::newRow("bounds -> vision, command trigger") << 1 << 3 << true << 4 << 5;
        QTest::newRow("bounds -> sensor") << 0 << 1 << true << 3 << 8;
        QTest::newRow("bounds -> vision and sensor") << 0 << 2 << true << 3 << 9;
        QTest::newRow("vision -> vision points") << 0 << 0 << true << 5 << 6;
        QTest::newRow("vision and sensor -> vision points") << 0 << 2 << true << 9 << 6;
        QTest::newRow("vision points -> teach points") << 0 << 0 << true << 6 << 7;
        QTest::newRow("teach points -> home") << 0 << 0 << true << 7 << 10;
        QTest::newRow("sensor -> home") << 0 << 1 << true << 8 << 10;
        QTest::newRow("back: basic -> home") << 0 << 0 << false << 0 << 10;
        QTest::newRow("back: height -> encoder") << 0 << 0 << false << 2 << 1;
        QTest::newRow("back: disc bounds -> height") << 1 << 0 << false << 4 << 2;
        QTest::newRow("back: sensor -> disc bounds") << 1 << 1 << false << 8 << 4;
        QTest::newRow("back: vision -> line bounds") << 0 << 0 << false << 5 << 3;
        QTest::newRow("back: vision points -> vision") << 0 << 3 << false << 6 << 5;
        QTest::newRow("back: vision points -> vision and sensor") << 0 << 2 << false << 6 << 9;
        QTest::newRow("back: teach points -> vision points") << 0 << 0 << false << 7 << 6;
    }

    void wizardSteps()
    {
        QFETCH(int, beltType);
        QFETCH(int, detectType);
        QFETCH(bool, forward);
        QFETCH(int, from);
        QFETCH(int, to);
        m_follow->setProperty("beltType", beltType);
        m_follow->setProperty("detectType", detectType);
        setPage(from);
        QVERIFY(shown(find("followParamPages")));
        // Editor mode: the auto-save is refused and the step is taken all the same.
        if (forward)
            QMetaObject::invokeMethod(frame(), "nextStep");
        else
            QMetaObject::invokeMethod(frame(), "lastStep", Q_ARG(QVariant, false));
        QCOMPARE(currentPage(), to);
        QCOMPARE(shown(find("followParamPages")), to != 10);
        m_follow->setProperty("beltType", 0);
        m_follow->setProperty("detectType", 2);
    }

    // Each sub-page opens from the frame over everything and closes again with its own close
    // button (the pages tell the frame with sigClose(); the monitor finds the frame itself).
    void subPagesOpenAndClose_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("closeButton");
        QTest::addColumn<QString>("picture");
        QTest::newRow("accuracy") << 0 << "accuracyVerification" << "close" << "follow_sub_accuracy.png";
        QTest::newRow("monitor") << 1 << "monitorFollowCondition" << "monitorClose" << "follow_sub_monitor.png";
        QTest::newRow("master") << 2 << "masterControlPage" << "masterCloseButton" << "follow_sub_master.png";
        QTest::newRow("slave") << 3 << "slaveControlPage" << "slaveCloseButton" << "follow_sub_slave.png";
        QTest::newRow("camera link") << 4 << "visionCommunicationPage" << "visionCloseButton"
                                     << "follow_sub_camera.png";
    }

    void subPagesOpenAndClose()
    {
        QFETCH(int, id);
        QFETCH(QString, page);
        QFETCH(QString, closeButton);
        QFETCH(QString, picture);
        QObject *area = find("followSubPages");
        QVERIFY(area && !shown(area));
        js(frame(), "showSubPage", id);
        QTRY_VERIFY_WITH_TIMEOUT(shown(find(page.toLatin1().constData())), 10000);
        QVERIFY(shown(area));
        this->picture(picture);
        QObject *sub = find(page.toLatin1().constData());
        QObject *button = findIn(static_cast<QObject *>(sub), closeButton);
        QVERIFY2(button, qPrintable(closeButton));
        QVERIFY2(Operator::tap(button), qPrintable(closeButton));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(area), 10000);
        QCOMPARE(currentPage(), 10);
    }

    // The vision points page of the wizard opens the camera link over the wizard; closing it
    // goes back to the same wizard page.
    void cameraLinkFromVisionPoints()
    {
        m_follow->setProperty("detectType", 0);
        setPage(6);
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("detectSettingVisionPointPage")), 10000);
        click("visionSetupButton");
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("visionCommunicationPage")), 10000);
        QVERIFY(shown(find("followSubPages")));
        click("visionCloseButton");
        QTRY_VERIFY_WITH_TIMEOUT(!shown(find("followSubPages")), 10000);
        QCOMPARE(currentPage(), 6);
        QVERIFY(shown(find("detectSettingVisionPointPage")));
        m_follow->setProperty("detectType", 2);
    }

    void saveRoutes_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("result");
        QTest::newRow("line bounds, arg 2") << 3 << 2 << -1;
        QTest::newRow("line bounds, arg -1") << 3 << -1 << -1;
        QTest::newRow("no such page") << 11 << 0 << -1;
        QTest::newRow("ordinary line bounds") << 3 << 0 << 0;
    }

    void saveRoutes()
    {
        QFETCH(int, page);
        QFETCH(int, arg);
        QFETCH(int, result);
        sim::update([](sim::State &s) { s.userMode = 3; });
        const QVariantMap bounds{{"WorkUpBoundary", -120}, {"PickDownBoundary", 150}, {"WorkDownBoundary", 380},
                                 {"StopLen", 25}, {"BoundaryType", 0}};
        QCOMPARE(js(frame(), "saveData", page, bounds, arg, false, 0).toInt(), result);
    }

    // The finishing page reads "完成"; a successful save there goes home.
    void sensorPageFinishes()
    {
        sim::update([](sim::State &s) { s.userMode = 3; });
        m_follow->setProperty("detectType", 1);
        setPage(8);
        QObject *save = find("followSave");
        QVERIFY(save);
        QCOMPARE(save->property("text").toString(), QStringLiteral("完成"));
        QVERIFY(!shown(find("followNextStep")));
        QTRY_COMPARE(prop("followTriggerDi", "text").toString(), QStringLiteral("12"));
        click("followSave");
        QCOMPARE(currentPage(), 10);
        QCOMPARE(save->property("text").toString(), QStringLiteral("保存"));

        // Refused (editor mode): the page stays.
        sim::update([](sim::State &s) { s.userMode = 2; });
        setPage(8);
        click("followSave");
        QCOMPARE(currentPage(), 8);
    }

    // The step and save buttons follow the operator's rights as the controller's events come.
    void buttonsFollowRights()
    {
        auto *item = qobject_cast<QQuickItem *>(find("followSave"));
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 10000);
        sim::update([](sim::State &s) {
            s.conveyor.checks[0x10002] = false;
            s.userMode = 4;
        });
        QTRY_VERIFY_WITH_TIMEOUT(!item->isEnabled(), 10000);
        sim::update([](sim::State &s) {
            s.conveyor.checks.erase(0x10002);
            s.userMode = 3;
        });
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 10000);
    }

    // Every page of the set-up that this page brings, filled from the controller's file.
    void parameterPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("beltType");
        QTest::addColumn<int>("detectType");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("object");
        QTest::newRow("basic") << 0 << 0 << 2 << "follow_basic.png" << "followBasicParam";
        QTest::newRow("line bounds") << 3 << 0 << 2 << "follow_bounds_line.png" << "followBoundaryLine";
        QTest::newRow("disc bounds") << 4 << 1 << 2 << "follow_bounds_disc.png" << "followBoundaryCircle";
        QTest::newRow("vision") << 5 << 0 << 0 << "follow_vision.png" << "followDetectVision";
        QTest::newRow("vision, command trigger") << 5 << 0 << 3 << "follow_vision_command.png" << "followDetectVision";
        QTest::newRow("sensor") << 8 << 0 << 1 << "follow_sensor.png" << "followDetectSensor";
        QTest::newRow("vision and sensor") << 9 << 0 << 2 << "follow_vision_sensor.png" << "followDetectVisionAndSensor";
    }

    void parameterPages()
    {
        QFETCH(int, page);
        QFETCH(int, beltType);
        QFETCH(int, detectType);
        QFETCH(QString, picture);
        QFETCH(QString, object);
        m_follow->setProperty("beltType", beltType);
        m_follow->setProperty("detectType", detectType);
        setPage(page);
        QTRY_VERIFY_WITH_TIMEOUT(shown(find(object.toLatin1().constData())), 5000);
        this->picture(picture);
        m_follow->setProperty("beltType", 0);
        m_follow->setProperty("detectType", 2);
    }

    // A save the controller refuses keeps what the operator typed, on a wizard page and on
    // the home page; the next step then saves the typed value, not the reloaded one.
    void refusedSaveKeepsTypedValues()
    {
        QObject *page = nullptr, *field = nullptr;
        openVisionPage(page, field);
        QVERIFY(page && field);
        field->setProperty("text", "99");
        js(page, "addValue", "TriggerDoId", "99");
        sim::script("Technology::Command.1553").failNext(1, 0x66);
        click("followSave");
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("传送带参数设置通讯失败 rt:102")), 10000);
        QCOMPARE(currentPage(), 5);
        QCOMPARE(field->property("text").toString(), QStringLiteral("99"));
        QVERIFY(page->property("modifyed").toBool());
        click("followNextStep");
        QCOMPARE(currentPage(), 6);
        QCOMPARE(int(controllerBelt(0).DetectPara.VisionPara.CameraBasicPara.TriggerDoId), 99);

        // The home page: the typed compensation stays after a refused save.
        setPage(10);
        QObject *dx = find("followCompDX");
        QVERIFY(dx);
        QTRY_COMPARE(dx->property("text").toString(), QStringLiteral("1.500"));
        dx->setProperty("text", "7.250");
        sim::script("Technology::Command.1553").failNext(1, 0x67);
        click("followSave");
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("传送带参数设置通讯失败 rt:103")), 10000);
        QCOMPARE(dx->property("text").toString(), QStringLiteral("7.250"));
        click("followSave");
        QTRY_COMPARE_WITH_TIMEOUT(controllerBelt(0).CapPosCompPara.dX, 7.25, 10000);
        QCOMPARE(dx->property("text").toString(), QStringLiteral("7.250"));
        m_follow->setProperty("detectType", 2);
    }

    // A belt switch reloads the configuration first: the home table shows the flags the
    // controller's file now holds, not those read before.
    void beltSwitchShowsReloadedFlags()
    {
        QVERIFY(!prop("followEnable1", "checked").toBool());
        seedController([](std::vector<FollowCoorCfg> &list) {
            list[1].IsEnable = true;
            list[1].IsMonitor = true;
            list[1].BasicPara.BeltType = 1;
        });
        js(find("followMain"), "cellClicked", 1, 1, true);
        QCOMPARE(m_follow->property("beltIndex").toInt(), 1);
        QVERIFY(prop("followEnable1", "checked").toBool());
        QVERIFY(prop("followMonitor1", "checked").toBool());
        QCOMPARE(prop("followBeltTypeLine", "value").toString(), QStringLiteral("圆盘型"));
        picture("follow_home_belt1.png");
        seedController();
        js(find("followMain"), "cellClicked", 0, 1, true);
        QCOMPARE(m_follow->property("beltIndex").toInt(), 0);
        QVERIFY(!prop("followEnable1", "checked").toBool());
    }

    // A resolution of 0 blocks the steps with a tip; once a resolution is set they go again.
    void encoderPageUnblocksWithResolution()
    {
        setPage(1);
        QObject *resolution = find("resolution");
        QVERIFY(resolution);
        QTRY_VERIFY(shown(find("encoderResolutionSetting")));
        resolution->setProperty("text", "0");
        click("followNextStep");
        QCOMPARE(currentPage(), 1);
        QCOMPARE(m_shell.tips, QStringList{QStringLiteral("编码器分辨率不能为0")});
        click("followLastStep");
        QCOMPARE(currentPage(), 1);
        resolution->setProperty("text", "2.500");
        click("followNextStep");
        QCOMPARE(currentPage(), 2);
        setPage(1);
        QTRY_VERIFY(shown(find("encoderResolutionSetting")));
        resolution->setProperty("text", "2.500");
        click("followLastStep");
        QCOMPARE(currentPage(), 0);
    }

    void tiltedBoundsForm()
    {
        setPage(3);
        QObject *form = find("followBoundaryForm");
        QVERIFY(form);
        const auto plainForm = qScopeGuard([form = QPointer<QObject>(form)] {
            if (form)
                form->setProperty("currentIndex", 0);
        });
        form->setProperty("currentIndex", 1);
        QTRY_VERIFY(shown(find("followTiltP5")));
        picture("follow_bounds_tilted.png");
    }

    // A visit whose load failed (the controller's file is damaged): a save is refused with
    // the reason and the controller's file stays as it was, byte for byte.  Once the file
    // reads again, the page loads it and the save goes through.  Runs last: it starts a new
    // page object, whose store has never loaded.
    void failedLoadThenSaveIsRefused()
    {
        m_window.reset();
        delete m_follow;
        seedController();
        QByteArray damaged = storeBytes();
        damaged[damaged.size() - 30] = '#';
        {
            QFile f(storeFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        m_follow = newFollow(m_plugin);
        QVERIFY(m_follow);
        openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺数据读取失败")), 10000);

        sim::update([](sim::State &s) { s.userMode = 3; });
        const int commits = sim::state().conveyor.belts[0].commits;
        setPage(10);
        find("followCompDX")->setProperty("text", "3.000");
        click("followSave");
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺配置未能从控制器读取，为免覆盖控制器中的配置，不能下发")), 10000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(storeBytes(), damaged);
        QCOMPARE(sim::state().conveyor.belts[0].commits, commits);
        QCOMPARE(prop("followCompDX", "text").toString(), QStringLiteral("3.000"));
        // A wizard page's save is refused alike.
        setPage(3);
        QTRY_VERIFY(shown(find("followBoundaryLine")));
        m_messages.clear();
        click("followSave");
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 10000);
        QCOMPARE(storeBytes(), damaged);

        // The file repaired: the next visit loads it, and saving works again.
        seedController();
        m_messages.clear();
        setPage(10);
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDX", "text").toString(), QStringLiteral("1.500"), 10000);
        find("followCompDX")->setProperty("text", "3.000");
        click("followSave");
        QTRY_COMPARE_WITH_TIMEOUT(controllerBelt(0).CapPosCompPara.dX, 3.0, 10000);
        QCOMPARE(controllerBelt(0).DetectPara.SensorPara.TriggerDiId, int16_t(12));
    }
};

QTEST_MAIN(TestFollowCraftPages)
#include "tst_FollowCraftPages.moc"
