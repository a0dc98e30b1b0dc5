// The key-switch run-mode change of the main window frame with the real QML engine, the
// real pendant device, the real virtual panel ("m_VPanel" and its key panel) and the
// simulated controller: the confirmation dialogs, the save and the parse before the mode is
// set, cancelling, and a key switch turned back while the change waits.

#include "Common/RunAndWait.h"

#include <ShellTestKit.h>

#include <Ambrel/GlobalContext.h>
#include <Hardel/Device.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IParseService.h>
#include <TarvixBusiness/IProject.h>

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The project library's own "m_projectDetails" over the simulated store: the open sample
// project is modified by an unsaved point edit, and its save takes a while and may fail.
class ProjectDetails
{
public:
    void setModified(bool on)
    {
        TarvixBusiness::IProject *project = g_pContext->GetProject();
        QVERIFY(project->loadProject("127.0.0.1", "Demo", false) == 0);
        TarvixBusiness::IRobotPointFiles *points = project->robotPointFiles();
        if (!on) {
            points->dropFileCache("P.pts");
            QVERIFY(!project->isProjectModified());
            return;
        }
        TarvixBusiness::RobotPointRecord point = points->getFilePoint("P.pts", 1);
        point.x += 1.0;
        QVERIFY(points->writePoint("P.pts", point, 1) == 0);
        QVERIFY(project->isProjectModified());
    }
    void setSaveResult(int result)
    {
        sim::script("IProject::storeProject").clear();
        sim::script("IProject::storeProject").delay(400);
        if (result != 0)
            sim::script("IProject::storeProject").failNext(1, result);
    }
    int saves() const { return sim::callCount("IProject::storeProject"); }
};

class Connection : public QObject
{
    Q_OBJECT
public:
    bool connected = true;
    Q_INVOKABLE bool getConnectStatus() { return connected; }
};

} // namespace

class TestRunModeChange : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;
    ProjectDetails m_details;
    Connection m_connect;
    QObject *m_frame = nullptr;

    static QObject *find(const char *name) { return ShellTest::find(QLatin1String(name)); }
    static bool shown(const char *name) { return ShellTest::shown(find(name)); }
    static int deviceMode() { return sim::state().deviceMode; }
    // The modes the controller was asked to take, in order.
    static QStringList modeRequests()
    {
        QStringList out;
        for (const sim::Call &call : sim::calls())
            if (call.name == "IControlService::setDeviceMode")
                out << QString::fromStdString(call.args);
        return out;
    }
    // The mode's questions and requests that the panel's thread made itself from the record's
    // place `from` up to the mode's request: the confirmed change asks and sets on the worker.
    // (What the controller's run-mode signal makes the panel ask once the mode has changed is
    // the signal's, not the confirmation's.)
    static QStringList modeCallsOnThePanelsThread(std::size_t from)
    {
        QStringList out;
        const std::vector<sim::Call> all = sim::calls();
        for (std::size_t i = from; i < all.size(); ++i) {
            const bool request = all[i].name == "IControlService::setDeviceMode";
            if (!all[i].signal && all[i].thread == "gui" && (request || all[i].name == "IControlService::deviceMode"))
                out << QString::fromStdString(all[i].name);
            if (request)
                break;
        }
        return out;
    }
    static void press(const char *box, int button)
    {
        QVERIFY(QMetaObject::invokeMethod(find(box), "finish", Q_ARG(QVariant, button)));
    }
    static void turnKeySwitch(int mode) { sim::device::turnKeySwitch(mode); }

private slots:
    void initTestCase()
    {
        ShellTest::Options options;
        options.workFolder = false;   // no layout files: the boot's file check is not this suite's
        options.bootRetryMs.clear();
        std::shared_ptr<Device> device;
        // The boot has finished: the key switch is honoured.
        options.contextReady = [&device] {
            if ((device = Device::getInstance()))
                device->setInitFinished();
        };
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));

        sim::Config config = sim::defaultConfig();
        config.state.link = 2;
        bool deviceRunning = false;
        QVERIFY2(m_shell.start(config, [&] {
            deviceRunning = device && device->isDeviceThreadRunning();
            ShellTest::engine()->rootContext()->setContextProperty(QStringLiteral("m_connect"), &m_connect);
        }), qPrintable(m_shell.error()));
        QVERIFY(deviceRunning);
        QTRY_VERIFY_WITH_TIMEOUT((m_frame = find("mainWindowFrame")), 5000);
        QVERIFY(find("virtualPanel"));
    }

    void cleanupTestCase()
    {
        m_shell.stop();
    }

    // Every case starts in manual low speed with the key switch in the middle.
    void init()
    {
        sim::update([](sim::State &s) {
            s.deviceMode = TarvixBusiness::DeviceMode_ManualLow;
            s.keySwitch = 1;
            s.parseResult = 0;
            s.parseTimeMs = 400;
            s.parseNeeded = 1;
            s.authority = TarvixBusiness::TEACHPAD;
            s.recoveryCase = -1;
        });
        sim::flush();
        sim::script("IDebuger::answerTrajectoryRecovery").clear();
        for (const char *box : {"manualHighBox", "autoBox", "saveBox", "modeFailedBox", "kswMismatchBox"})
            QMetaObject::invokeMethod(find(box), "close");
        m_details.setModified(false);
        m_details.setSaveResult(0);
        m_connect.connected = true;
        sim::clearCalls();
    }

    void confirmChangesMode_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("saveResult");
        QTest::addColumn<int>("parseResult");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("parses");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("askTurnBack"); // on the pendant

        QTest::newRow("high, unmodified") << 2 << false << 0 << 0 << 0 << 1 << 2 << false;
        QTest::newRow("auto, unmodified") << 3 << false << 0 << 0 << 0 << 1 << 3 << false;
        QTest::newRow("auto, modified, saved") << 3 << true << 0 << 0 << 1 << 1 << 3 << false;
        QTest::newRow("high, modified, saved") << 2 << true << 0 << 0 << 1 << 1 << 2 << false;
        QTest::newRow("auto, save fails") << 3 << true << -1 << 0 << 1 << 0 << 1 << false;
        QTest::newRow("high, parse fails") << 2 << false << 0 << -5 << 0 << 1 << 1 << true;
        QTest::newRow("auto, modified, parse fails") << 3 << true << 0 << -5 << 1 << 1 << 1 << true;
    }
    void confirmChangesMode()
    {
        QFETCH(int, target);
        QFETCH(bool, modified);
        QFETCH(int, saveResult);
        QFETCH(int, parseResult);
        QFETCH(int, saves);
        QFETCH(int, parses);
        QFETCH(int, mode);
        QFETCH(bool, askTurnBack);
        m_details.setModified(modified);
        m_details.setSaveResult(saveResult);
        sim::update([parseResult](sim::State &s) { s.parseResult = parseResult; });
        const char *box = target == 3 ? "autoBox" : "manualHighBox";

        turnKeySwitch(target);
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 3000);
        QVERIFY(!shown("kswMismatchBox"));
        QCOMPARE(modeRequests(), QStringList());
        const std::size_t confirmed = sim::calls().size();
        press(box, 1);
        QVERIFY(!shown(box));
        if (modified) {
            // The save is asked first; nothing went to the controller yet.
            QVERIFY(shown("saveBox"));
            QCOMPARE(sim::callCount("IParseService::triggerProjectParse"), 0);
            press("saveBox", 1);
        }
        QCOMPARE(m_details.saves(), saves);
        QCOMPARE(sim::callCount("IParseService::triggerProjectParse"), parses);
        QCOMPARE(deviceMode(), mode);
        QCOMPARE(modeRequests(), mode == 1 ? QStringList() : QStringList{QString::number(mode)});
        QCOMPARE(modeCallsOnThePanelsThread(confirmed), QStringList());
        // A failure with the key switch out of the middle asks the operator to turn it back.
        QCOMPARE(shown("modeFailedBox"), askTurnBack && !m_frame->property("isPC").toBool());
        QCOMPARE(m_frame->property("isToAuto").toBool(), target == 3);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("box");
        QTest::newRow("high dialog") << 2 << false << "manualHighBox";
        QTest::newRow("auto dialog") << 3 << false << "autoBox";
        QTest::newRow("save dialog, high") << 2 << true << "saveBox";
        QTest::newRow("save dialog, auto") << 3 << true << "saveBox";
    }
    void cancelChangesNothing()
    {
        QFETCH(int, target);
        QFETCH(bool, modified);
        QFETCH(QString, box);
        m_details.setModified(modified);
        const char *modeBox = target == 3 ? "autoBox" : "manualHighBox";
        turnKeySwitch(target);
        QTRY_VERIFY_WITH_TIMEOUT(shown(modeBox), 3000);
        if (box == QLatin1String("saveBox")) {
            press(modeBox, 1);
            QVERIFY(shown("saveBox"));
            // The save sends the point files' working copies: the box names the file whose
            // edit is not saved, as the task page's box does.
            const QString detail = find("saveBox")->property("content2").toString();
            QVERIFY2(detail.contains(QStringLiteral("以下点位文件有未保存的修改，保存工程将一并下发到控制器：\nP.pts\n")),
                     qPrintable(detail));
            QVERIFY(detail.endsWith(QStringLiteral("若取消，将不继续执行切换模式的操作")));
        }
        press(box.toLatin1().constData(), 2);
        QVERIFY(!shown(box.toLatin1().constData()));
        QCOMPARE(m_details.saves(), 0);
        QCOMPARE(sim::callCount("IParseService::triggerProjectParse"), 0);
        QCOMPARE(modeRequests(), QStringList());
        QCOMPARE(deviceMode(), 1);
    }

    // The key switch goes back to the middle while the save or the parse runs: the change
    // ends in manual low speed and the old target is never set.
    void keySwitchBackDuringWaitStops_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("duringSave");
        QTest::newRow("high, during parse") << 2 << false;
        QTest::newRow("auto, during parse") << 3 << false;
        QTest::newRow("high, during save") << 2 << true;
        QTest::newRow("auto, during save") << 3 << true;
    }
    void keySwitchBackDuringWaitStops()
    {
        QFETCH(int, target);
        QFETCH(bool, duringSave);
        m_details.setModified(duringSave);
        const char *box = target == 3 ? "autoBox" : "manualHighBox";
        turnKeySwitch(target);
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 3000);
        if (duringSave) {
            press(box, 1);
            QVERIFY(shown("saveBox"));
        }
        // The save or the parse is held at the controller until the key switch, turned back
        // once the call came, has reached the frame: the frame is inside its wait however
        // slowly a busy machine delivers either event.
        const char *held = duringSave ? "IProject::storeProject" : "IParseService::triggerProjectParse";
        const int callsBefore = sim::callCount(held);
        const int requestBefore = m_frame->property("modeRequest").toInt();
        sim::script(held).block();
        bool turned = false;
        QTimer follow;
        follow.setInterval(10);
        connect(&follow, &QTimer::timeout, this, [&] {
            if (!turned && sim::callCount(held) > callsBefore) {
                turnKeySwitch(1);
                turned = true;
            }
            if (turned && m_frame->property("modeRequest").toInt() != requestBefore) {
                sim::script(held).release();
                follow.stop();
            }
        });
        follow.start();
        press(duringSave ? "saveBox" : box, 1);
        follow.stop();
        sim::script(held).release();
        QVERIFY(turned);
        QCOMPARE(m_details.saves(), duringSave ? 1 : 0);
        QCOMPARE(sim::callCount("IParseService::triggerProjectParse"), duringSave ? 0 : 1);
        // The controller already stands in manual low speed: the old target is never asked.
        QVERIFY2(!modeRequests().contains(QString::number(target)), qPrintable(modeRequests().join(',')));
        QCOMPARE(deviceMode(), 1);
        QVERIFY(!shown("modeFailedBox"));
        QVERIFY(!shown(box));
    }

    // The mode dialogs' kind per layout, and what closes them.
    void dialogsOpenAndClose()
    {
        const bool pc = m_frame->property("isPC").toBool();
        QVERIFY(QMetaObject::invokeMethod(m_frame, "onKswAndDevModeDiff"));
        QVERIFY(shown("kswMismatchBox"));
        QVERIFY(QMetaObject::invokeMethod(m_frame, "onKswAndDevModeSame"));
        QVERIFY(!shown("kswMismatchBox"));

        for (const char *box : {"manualHighBox", "autoBox"}) {
            QVERIFY(QMetaObject::invokeMethod(m_frame, "onKswAndDevModeDiff"));
            turnKeySwitch(QByteArray(box) == "autoBox" ? 3 : 2);
            QTRY_VERIFY_WITH_TIMEOUT(shown(box), 3000);
            // Opening a mode dialog closes the mismatch notice.
            QVERIFY(!shown("kswMismatchBox"));
            QCOMPARE(find(box)->property("rtCloseBtnVisible").toBool(), pc);
            QCOMPARE(find(box)->property("type").toInt(), pc ? 0 : 2); // type_Ok : type_OnlyOk
            // Control authority leaving the pendant closes it.
            sim::update([](sim::State &s) { s.authority = TarvixBusiness::RMT_ETHERNET; });
            QTRY_VERIFY_WITH_TIMEOUT(!shown(box), 3000);
            sim::update([](sim::State &s) { s.authority = TarvixBusiness::TEACHPAD; });
            sim::flush();
        }

        // Back to the middle: the controller is set to manual low speed; on the pendant the
        // open mode dialogs close, on the PC they stay.
        turnKeySwitch(3);
        QTRY_VERIFY_WITH_TIMEOUT(shown("autoBox"), 3000);
        sim::update([](sim::State &s) { s.deviceMode = TarvixBusiness::DeviceMode_Auto; });
        turnKeySwitch(1);
        QTRY_COMPARE_WITH_TIMEOUT(deviceMode(), 1, 3000);
        QCOMPARE(modeRequests(), QStringList{QStringLiteral("1")});
        QCOMPARE(shown("autoBox"), pc);
    }

    // A refused save dialog asks to turn the key switch back only on the pendant, with the
    // switch out of the middle and the controller connected.
    void turnBackAsked_data()
    {
        QTest::addColumn<int>("keySwitch");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("asked");
        QTest::newRow("auto, connected") << 3 << true << true;
        QTest::newRow("high, connected") << 2 << true << true;
        QTest::newRow("middle, connected") << 1 << true << false;
        QTest::newRow("auto, not connected") << 3 << false << false;
    }
    void turnBackAsked()
    {
        QFETCH(int, keySwitch);
        QFETCH(bool, connected);
        QFETCH(bool, asked);
        m_details.setModified(true);
        m_connect.connected = connected;
        turnKeySwitch(3);
        QTRY_VERIFY_WITH_TIMEOUT(shown("autoBox"), 3000);
        press("autoBox", 1);
        QVERIFY(shown("saveBox"));
        // Moved without an event, as the device reads it now.
        sim::update([keySwitch](sim::State &s) { s.keySwitch = keySwitch; });
        press("saveBox", 0);
        QCOMPARE(shown("modeFailedBox"), asked && !m_frame->property("isPC").toBool());
        QCOMPARE(modeRequests(), QStringList());
    }

    // The trajectory-recovery question: what the controller is told and what is confirmed.
    void trajectoryRecovery_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("itemCount");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("cmdResult");
        QTest::addColumn<QVariantList>("cmds");
        QTest::addColumn<QString>("confirmation"); // empty: no confirmation shown

        const QString recovered = QStringLiteral("已选择轨迹恢复，再次点击启动或者单步时会执行轨迹恢复");
        const QString dropped = QStringLiteral("已放弃轨迹恢复，再次点击启动或者单步时不会执行轨迹恢复");
        const QString blue = QStringLiteral("已确定再次启动或者单步以蓝色光标对应目标点运动");
        QTest::newRow("1, recover") << 1 << 2 << 0 << 1 << 0 << QVariantList{true} << recovered;
        QTest::newRow("1, drop") << 1 << 2 << 1 << 1 << 0 << QVariantList{false} << dropped;
        QTest::newRow("2, confirm") << 2 << 0 << 0 << 1 << 0 << QVariantList{false} << dropped;
        QTest::newRow("3, confirm") << 3 << 0 << 0 << 1 << 0 << QVariantList{true} << blue;
        QTest::newRow("1, cancel") << 1 << 2 << 0 << 2 << 0 << QVariantList{} << QString();
        QTest::newRow("3, closed") << 3 << 0 << 0 << 0 << 0 << QVariantList{} << QString();
        QTest::newRow("1, command fails") << 1 << 2 << 0 << 1 << -3 << QVariantList{true} << QString();
        QTest::newRow("unknown mode") << 7 << 0 << 0 << 1 << 0 << QVariantList{} << QString();
    }
    void trajectoryRecovery()
    {
        QFETCH(int, mode);
        QFETCH(int, itemCount);
        QFETCH(int, item);
        QFETCH(int, button);
        QFETCH(int, cmdResult);
        QFETCH(QVariantList, cmds);
        QFETCH(QString, confirmation);
        if (cmdResult != 0)
            sim::script("IDebuger::answerTrajectoryRecovery").failNext(1, cmdResult);
        QMetaObject::invokeMethod(find("trajectoryInfoBox"), "close");

        QVERIFY(QMetaObject::invokeMethod(m_frame, "onCheckTrajectoryRecovery", Q_ARG(QVariant, mode)));
        QObject *box = find("trajectoryBox");
        QVERIFY(shown("trajectoryBox"));
        QCOMPARE(box->property("title").toString(), QStringLiteral("提示"));
        QCOMPARE(box->property("level").toInt(), 2);
        QCOMPARE(box->property("items").toList().size(), itemCount);
        QCOMPARE(box->property("content").toString().isEmpty(), mode > 3);
        box->setProperty("selectIndex", item);
        press("trajectoryBox", button);
        QVERIFY(!shown("trajectoryBox"));
        QVariantList sent;
        for (const sim::Call &call : sim::calls())
            if (call.name == "IDebuger::answerTrajectoryRecovery" && !call.signal)
                sent << (call.args == "1");
        QCOMPARE(sent, cmds);
        QCOMPARE(shown("trajectoryInfoBox"), !confirmation.isEmpty());
        if (!confirmation.isEmpty())
            QCOMPARE(find("trajectoryInfoBox")->property("content1").toString(), confirmation);
    }
};

QTEST_MAIN(TestRunModeChange)
#include "tst_RunModeChange.moc"
