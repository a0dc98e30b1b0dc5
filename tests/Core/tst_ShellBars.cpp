// The shell's bars in the whole main view, with the real QML engine, the real proxies and
// the simulated controller driving them from its own thread: the state lamp through every
// device state and a lost connection, the position bar in each display system, the global
// tips of every kind, the header following the motion panels, the login and the control
// authority, and a blocking call that shows the waiting text and keeps the operator out.
// On a real X server (xvfb-run) pictures of the whole window go into the sandbox.

#include "Common/RunAndWait.h"
#include "Proxy/CPrintInfoBar.h"
#include "Proxy/CStateProxy.h"

#include <ChosenFunctions.h>
#include <QueuedSignalSpy.h>
#include <ShellTestKit.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixLog/GlobalTip.h>
#include <LogHelper.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The motion panels' proxies are not part of this branch: these stand-ins offer what the
// header reads of them, under their names.
class ControlPanelStandIn : public QObject
{
    Q_OBJECT
public:
    bool body = true;
    bool configured = false;
    int external = -1;
    int tool = 0, wobj = 0, load = 0;
    int refreshes = 0;
    Q_INVOKABLE void refreshControlPanelStatus()
    {
        ++refreshes;
        emit pluginNumChanged(0);
    }
    Q_INVOKABLE bool activeBody() { return body; }
    Q_INVOKABLE bool configMechUnit() { return configured; }
    Q_INVOKABLE int currentActiveExternalShaftIndex() { return external; }
    Q_INVOKABLE int getCurrentToolId() { return tool; }
    Q_INVOKABLE int getCurrentWobjId() { return wobj; }
    Q_INVOKABLE int getCurrentLoadId() { return load; }
signals:
    void pluginNumChanged(int num);
    void speedChanged(unsigned short speed);
    void mechUnitStatusChanged();
    void coordChanged(int coordIndex);
    void toolWobjLoadIdChanged();
    void visibleChanged();
};

class MechUnitStandIn : public QObject
{
    Q_OBJECT
public:
    bool cooperating = false;
    Q_INVOKABLE bool getCooperateStatus() { return cooperating; }
signals:
    void cooperateChanged(bool visible);
};

class AuthorityStandIn : public QObject
{
    Q_OBJECT
public:
    int authority = 0;
    Q_INVOKABLE int getCtrlAuthority() { return authority; }
signals:
    void sigCtrlAuthorityChanged(int auth);
};

class LoginStandIn : public QObject
{
    Q_OBJECT
public:
    int mode = 1;
    Q_INVOKABLE int getCurrentLoginModeValue() { return mode; }
signals:
    void sigLogin(int mode);
    void sigLogOut();
    void sigTestMode(int mode);
};

class LogStandIn : public QObject
{
    Q_OBJECT
public:
    QStringList records;
    Q_INVOKABLE void recordOperation(QString text) { records << text; }
signals:
    void newLog();
};

// A page whose slot waits for the controller, as every page's proxy does.
class SlowPage : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool enable()
    {
        auto *control = TarvixBusiness::business<TarvixBusiness::IControlService>(g_pContext->GetController(),
                                                                                   TarvixBusiness::Service_Control);
        return runAndWait([control] { return control->setEnable(true) == 0; });
    }
};

} // namespace

using namespace ShellTest;

class TestShellBars : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;
    ControlPanelStandIn m_panel;
    MechUnitStandIn m_mechUnit;
    AuthorityStandIn m_authority;
    LoginStandIn m_login;
    LogStandIn m_log;
    SlowPage m_page;

    static QVariant prop(const char *object, const char *name) { return find(object)->property(name); }
    static QObject *view() { return find("mainView"); }
    static QObject *header() { return find("headerFrame"); }
    static QObject *tips() { return find("globalTipPopup"); }
    static QVariantList tipList() { return tips()->property("tipObjects").toList(); }
    static QObject *tipAt(int i) { return tipList().at(i).value<QObject *>(); }
    static bool isPC() { return find("mainWindowFrame")->property("isPC").toBool(); }
    static QObject *singleton()
    {
        QQmlEngine *engine = g_pContext->GetQmlEngin();
        return engine->singletonInstance<QObject *>(qmlTypeId("TPSingleton", 1, 0, "Singleton"));
    }
    QStringList m_switches;

    void clearTips()
    {
        tips()->setProperty("waiting", QVariantList());
        while (!tipList().isEmpty())
            QMetaObject::invokeMethod(tips(), "removeTip", Q_ARG(QVariant, 0));
    }

private slots:
    void initTestCase()
    {
        // The working folder with the layout files, as the build prepares it: the boot check
        // passes and no error box covers the view.
        ShellTest::Options options;
        options.bootRetryMs.clear();
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));
        sim::Config config = sim::defaultConfig();
        config.state.link = 2;
        config.state.loadedPointFile = "P.pts";   // loaded before the bar exists
        // The boot screen starts its connection run only once the body pages have loaded,
        // which on a busy machine can be long after the window shows: a run still going would
        // connect again behind a case that drops the link.  The cases start after it.
        std::unique_ptr<QSignalSpy> booted;
        QVERIFY2(m_shell.start(config, [&] {
            QQmlContext *context = engine()->rootContext();
            context->setContextProperty(QStringLiteral("_controlPanel"), &m_panel);
            context->setContextProperty(QStringLiteral("_mechUnit"), &m_mechUnit);
            context->setContextProperty(QStringLiteral("_authority"), &m_authority);
            context->setContextProperty(QStringLiteral("_login"), &m_login);
            context->setContextProperty(QStringLiteral("_log"), &m_log);
            context->setContextProperty(QStringLiteral("testPage"), &m_page);
            for (const char *name : {"_printInfo", "_globalTipPopup", "_state", "_positonInfo", "m_header", "m_bottom"})
                QVERIFY2(proxy(name), name);
            booted = std::make_unique<QSignalSpy>(proxy("m_boot"), SIGNAL(sigBootFinished()));
            QVERIFY(booted->isValid());
        }), qPrintable(m_shell.error()));
        QVERIFY(booted);
        QTRY_VERIFY_WITH_TIMEOUT(find("mainView"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!booted->isEmpty(), 60000);
        // Past the boot screen: the main item with the home page.
        view()->setProperty("page", 1);
        QTRY_VERIFY(shown(find("mainItem")));
        QVERIFY(shown(header()));
    }

    void cleanupTestCase() { m_shell.stop(); }

    // Each case starts from the same picture, whatever the one before did or where it failed:
    // connected, the home page without the log page, no bar, menu, dialog or tip open, the
    // controller and the panels' stand-ins as the boot left them.
    void init()
    {
        if (sim::state().link != 2) {
            QSignalSpy connection(proxy("_state"), SIGNAL(sigConnectStsChanged(bool)));
            sim::link::connectNow();
            QTRY_VERIFY_WITH_TIMEOUT(!connection.isEmpty() && connection.last().at(0).toBool(), 20000);
        }
        sim::script("IControlService::setEnable").clear();
        sim::setWarmUp(0, 0);
        const sim::State start = sim::defaultConfig().state;
        sim::update([&start](sim::State &s) {
            s.link = 2;
            s.deviceStateOverride = -1;
            s.posFormat = TarvixBusiness::PosFormat_Joint;
            s.displayedAxisCount = 6;
            s.matchStatus = TarvixBusiness::Match_Ok;
            s.positionValuesWritten = 8;
            s.versionList.clear();
            std::copy(std::begin(start.joints), std::end(start.joints), std::begin(s.joints));
            s.toolId = start.toolId;
            std::copy(std::begin(start.toolHeldByRobot), std::end(start.toolHeldByRobot), std::begin(s.toolHeldByRobot));
            s.enabled = start.enabled;
        });
        sim::flush();
        m_panel.body = true;
        m_panel.configured = false;
        m_panel.external = -1;
        m_panel.tool = m_panel.wobj = m_panel.load = 0;
        emit m_panel.mechUnitStatusChanged();
        emit m_panel.toolWobjLoadIdChanged();
        emit m_panel.pluginNumChanged(0);
        m_mechUnit.cooperating = false;
        emit m_mechUnit.cooperateChanged(false);
        m_login.mode = 1;
        emit m_login.sigLogin(1);
        m_authority.authority = 0;
        emit m_authority.sigCtrlAuthorityChanged(0);
        clearTips();
        // A dialog or a menu a failed case left open would take every press.
        QMetaObject::invokeMethod(find("posFormatDialog"), "close");
        QMetaObject::invokeMethod(find("positionPointFileMenu"), "close");
        QVERIFY(QMetaObject::invokeMethod(view(), "showHome"));
        if (shown(find("printInfoBar")))
            QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisible");
        QTRY_VERIFY_WITH_TIMEOUT(!shown(find("printInfoBar")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!find("posFormatDialog")->property("visible").toBool(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!find("positionPointFileMenu")->property("visible").toBool(), kWaitMs);
        QVERIFY(shown(find("homePage")));
        sim::clearCalls();
    }

    // ---- after the boot ----------------------------------------------------------------

    // Once the main item is up, in idle time, the message bar's and the tips' fonts draw the
    // characters of the program's messages, a line a frame, in a strip nobody sees; the strip
    // goes once every line has been drawn. (First: the boot of initTestCase started it.)
    void messageGlyphsAreDrawnOnceAfterTheBoot()
    {
        QObject *loader = find("glyphWarmUp");
        QVERIFY(loader);
        QVERIFY(loader->property("started").toBool());
        QPointer<QObject> strip;
        QTRY_VERIFY_WITH_TIMEOUT((strip = loader->property("item").value<QObject *>()), 30000);
        const int lines = strip->property("lines").toList().size();
        QVERIFY2(lines > 10, qPrintable(QString::number(lines)));
        // Finished only once the last line has been drawn.
        QSignalSpy finished(strip, SIGNAL(finished()));
        QTRY_VERIFY_WITH_TIMEOUT(strip.isNull(), 30000);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!loader->property("active").toBool());
        QVERIFY(!loader->property("item").value<QObject *>());
    }

    // ---- all in their places ---------------------------------------------------------

    void everyBarInItsPlace()
    {
        auto item = [](const char *name) { return qobject_cast<QQuickItem *>(find(name)); };
        QQuickItem *viewItem = item("mainView");
        const QRectF bounds(0, 0, viewItem->width(), viewItem->height());
        QCOMPARE(viewItem->size(), QSizeF(800, 480));
        QCOMPARE(item("headerFrame")->height(), 44.0);
        QCOMPARE(item("headerFrame")->width(), 800.0);
        QCOMPARE(item("statusLamp")->mapToItem(viewItem, QPointF(0, 0)), QPointF(736, 0));
        QCOMPARE(item("statusLamp")->z(), 2.0);
        // The position bar shows with a body page, the message bar sits on it.
        QVariant switched;
        QVERIFY(QMetaObject::invokeMethod(view(), "switchWindowsByName", Q_RETURN_ARG(QVariant, switched),
                                          Q_ARG(QVariant, QStringLiteral("无此页面"))));
        QCOMPARE(switched.toBool(), false);
        find("positionInfoBar")->setProperty("visible", true);
        QQuickItem *position = item("positionInfoBar");
        QCOMPARE(position->mapToItem(viewItem, QPointF(0, 0)), QPointF(0, 448));
        QCOMPARE(position->height(), 32.0);
        QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisible");
        QQuickItem *bar = item("printInfoBar");
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->mapToItem(viewItem, QPointF(0, bar->height())), QPointF(0, 448));
        QVERIFY(bounds.contains(bar->mapRectToItem(viewItem, QRectF(0, 0, bar->width(), bar->height()))));
        // Hiding the position bar lowers the message bar to the bottom.
        find("positionInfoBar")->setProperty("visible", false);
        QCOMPARE(bar->mapToItem(viewItem, QPointF(0, bar->height())), QPointF(0, 480));
        QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisible");
        QTRY_VERIFY(!bar->isVisible());
        // The home page hides the position bar.
        find("positionInfoBar")->setProperty("visible", true);
        QVERIFY(QMetaObject::invokeMethod(view(), "showHome"));
        QVERIFY(shown(find("homePage")));
    }

    // ---- state lamp ---------------------------------------------------------------

    void lampFollowsDeviceState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("picture");
        QTest::addColumn<bool>("stop");
        QTest::newRow("offline") << 0 << 0 << false;
        QTest::newRow("enabled") << 1 << 1 << false;
        QTest::newRow("emergency stop") << 2 << 2 << true;
        QTest::newRow("alarm") << 3 << 3 << false;
        QTest::newRow("warning") << 4 << 4 << false;
        QTest::newRow("standby") << 5 << 5 << false;
        QTest::newRow("6 keeps the picture") << 6 << 5 << false;
        QTest::newRow("-1 keeps the picture") << -1 << 5 << false;
    }
    void lampFollowsDeviceState()
    {
        QFETCH(int, state);
        QFETCH(int, picture);
        QFETCH(bool, stop);
        // From another state first, so that the controller reports a change.
        const int before = (state >= 0 && state <= 5) ? (state + 1) % 6 : 5;
        sim::update([before](sim::State &s) { s.deviceStateOverride = before; });
        QTRY_COMPARE_WITH_TIMEOUT(prop("statusLamp", "shownState").toInt(), before, 5000);
        QSignalSpy changed(proxy("_state"), SIGNAL(sigStateChanged(int)));
        if (state >= 0) {
            sim::update([state](sim::State &s) { s.deviceStateOverride = state; });
        } else {
            // The simulated controller derives its state from -1: the signal goes directly.
            QMetaObject::invokeMethod(proxy("_state"), "sigStateChanged", Q_ARG(int, state));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty() && changed.last().at(0).toInt() == state, 5000);
        QCOMPARE(prop("statusLamp", "shownState").toInt(), picture);
        QCOMPARE(prop("headerFrame", "stopShown").toBool(), stop);
        QCOMPARE(shown(find("headerStop")), stop);
        QCOMPARE(shown(find("headerMotionRow")), !stop);
    }

    // Losing the controller: the lamp goes offline, the warning reaches a tip, and a tap
    // leads to the connection page instead of clearing the alarm.
    void lostConnection()
    {
        QSignalSpy connection(proxy("_state"), SIGNAL(sigConnectStsChanged(bool)));
        QVERIFY(singleton());
        QMetaObject::Connection recording = connect(singleton(), SIGNAL(sigSwitchWindow(QVariant, QVariant)), this,
                                                    SLOT(recordSwitch(QVariant)));
        const auto stopRecording = qScopeGuard([recording] { QObject::disconnect(recording); });
        m_switches.clear();

        sim::link::drop();
        QTRY_VERIFY_WITH_TIMEOUT(!connection.isEmpty() && connection.last().at(0).toBool() == false, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(prop("statusLamp", "shownState").toInt(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!tipList().isEmpty(), 20000);
        QCOMPARE(tipAt(0)->property("tipInfo").toString(), QStringLiteral("控制器断开连接"));
        QCOMPARE(tipAt(0)->property("infoType").toInt(), 2);
        QVERIFY(tap(find("statusLamp")));
        QTRY_COMPARE_WITH_TIMEOUT(m_switches, QStringList{QStringLiteral("连接控制器")}, 20000);
        QCOMPARE(sim::callCount("IControlService::resetAlarm"), 0);

        sim::link::restore();
        sim::link::connectNow();
        QTRY_VERIFY_WITH_TIMEOUT(connection.last().at(0).toBool() == true, 20000);
    }
    void recordSwitch(QVariant name) { m_switches << name.toString(); }

    // Connected, a tap clears the alarm: the reset signal is held for 300 ms by a timer, and
    // the GUI thread goes on meanwhile: when the tap returns, the signal has not been released
    // yet (a tap that slept through the hold would have sent both).  Counted, not timed, so a
    // busy machine cannot fail it.
    void tapClearsAlarm()
    {
        m_log.records.clear();
        QVERIFY(tap(find("statusLamp")));
        const auto released = [] {
            const auto all = sim::calls();
            return std::count_if(all.begin(), all.end(), [](const sim::Call &call) {
                return call.name == "IControlService::resetAlarm" && !call.signal && call.args == "0";
            });
        };
        QCOMPARE(int(released()), 0);
        QVERIFY(sim::waitForCall("IControlService::resetAlarm", 20000, 2));
        std::vector<sim::Call> resets;
        for (const sim::Call &call : sim::calls())
            if (call.name == "IControlService::resetAlarm" && !call.signal)
                resets.push_back(call);
        QCOMPARE(int(resets.size()), 2);
        QCOMPARE(QString::fromStdString(resets[0].args), QStringLiteral("1"));
        QCOMPARE(QString::fromStdString(resets[1].args), QStringLiteral("0"));
        QVERIFY(resets[1].msecs - resets[0].msecs >= CStateProxy::kAlarmResetGapMs - 5);
        QCOMPARE(m_log.records, QStringList{QStringLiteral("清报警")});
    }

    // The version check runs from the library's callback list on its thread.
    void versionCheck_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("differs");
        QTest::addColumn<bool>("asked");
        QTest::newRow("eight, different") << 8 << true << true;
        QTest::newRow("eight, same") << 8 << false << false;
        QTest::newRow("seven") << 7 << true << false;
        QTest::newRow("nine") << 9 << true << false;
    }
    void versionCheck()
    {
        QFETCH(int, count);
        QFETCH(bool, differs);
        QFETCH(bool, asked);
        const std::string pendant = sim::state().pendantVersion;
        sim::update([&](sim::State &s) {
            s.versionList.assign(std::size_t(count), "v");
            s.versionList[4] = differs ? "TP_V0.0.1" : pendant;
        });
        // The question comes from the controller's thread: the spy records it on this one.
        QueuedSignalSpy goTo(proxy("_state"), SIGNAL(sigGoToVersionPage()));
        QVERIFY(goTo.isValid());
        sim::link::runCallbacks();
        QVERIFY(sim::waitForCall("IConnection::callbacks", 5000));
        QVERIFY(sim::flush());
        if (!asked) {
            // A later pass that asks is the marker: questions reach this thread in the order
            // they were asked, so once its question is in, one of the first pass would be too.
            sim::update([&](sim::State &s) {
                s.versionList.assign(8, "v");
                s.versionList[4] = "TP_V0.0.1";
            });
            sim::link::runCallbacks();
            QVERIFY(sim::waitForCall("IConnection::callbacks", 5000, 2));
            QVERIFY(sim::flush());
        }
        QTRY_COMPARE_WITH_TIMEOUT(goTo.count(), 1, 30000);
    }

    // A state proxy that goes leaves no callback behind in the connection's list.
    void stateProxyRemovesItsCallback()
    {
        auto *connection = TarvixBusiness::business<TarvixBusiness::IConnection>(g_pContext->GetController(),
                                                                                 TarvixBusiness::Service_Connection);
        QVERIFY(connection);
        auto countOf = [connection](const void *receiver) {
            std::lock_guard<std::mutex> lock(connection->callbackMutex());
            int n = 0;
            for (const auto &entry : connection->callbackList())
                n += entry && entry->isReceiver(receiver);
            return n;
        };
        QObject *published = proxy("_state");
        // The program's one is published again however the case ends.
        const auto republish = qScopeGuard(
            [published] { engine()->rootContext()->setContextProperty(QStringLiteral("_state"), published); });
        auto extra = std::make_unique<CStateProxy>();  // publishes itself in the program's one's place
        const void *address = extra.get();
        QCOMPARE(countOf(address), 1);
        extra.reset();
        QCOMPARE(countOf(address), 0);
        engine()->rootContext()->setContextProperty(QStringLiteral("_state"), published);
        // The list runs on without it.
        sim::link::runCallbacks();
        QVERIFY(sim::waitForCall("IConnection::callbacks", 5000));
        QVERIFY(sim::flush());
    }

    // ---- position bar ---------------------------------------------------------------

    void positions_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("axes");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("texts");
        const QStringList joint6{"J1:0.000", "J2:-20.000", "J3:30.000", "J4:0.000", "J5:80.000", "J6:0.000"};
        QTest::newRow("joint, 6 axes") << 1 << 6 << 8 << 0 << "关节" << -1 << joint6;
        QTest::newRow("joint, 8 axes")
            << 1 << 8 << 8 << 0 << "关节" << -1 << (QStringList(joint6) << "J7:0.000" << "J8:0.000");
        // A library that fills its whole 14-value joint record: still eight texts.
        QTest::newRow("joint, 12 axes, 14 values written")
            << 1 << 12 << 14 << 0 << "关节" << -1 << (QStringList(joint6) << "J7:0.000" << "J8:0.000");
        QTest::newRow("joint, no axes") << 1 << 0 << 8 << 0 << "关节" << -1
                                        << QStringList{"J1:0.000", "J2:0.000", "J3:0.000", "J4:0.000", "J5:0.000",
                                                       "J6:0.000"};
        QTest::newRow("world") << 5 << 6 << 8 << 0 << "世界" << 0 << QStringList();
        QTest::newRow("base, 8 axes") << 2 << 8 << 8 << 0 << "基" << 1 << QStringList();
        QTest::newRow("work object") << 4 << 6 << 8 << 0 << "工件" << 2 << QStringList();
        QTest::newRow("flange") << 3 << 6 << 8 << 0 << "法兰" << 3 << QStringList();
        QTest::newRow("tool and work object do not match")
            << 5 << 6 << 8 << 1 << "世界" << 0 << QStringList{"当前工具与工件类型不匹配，无法显示当前位置"};
        QTest::newRow("work object attributes wrong")
            << 4 << 6 << 8 << 2 << "工件" << 2 << QStringList{"工件中夹持属性或固定属性设置有误，无法显示当前位置"};
        QTest::newRow("unknown match state")
            << 2 << 6 << 8 << 7 << "基" << 1
            << QStringList{"J1:0.000", "J2:0.000", "J3:0.000", "J4:0.000", "J5:0.000", "J6:0.000"};
    }
    void positions()
    {
        QFETCH(int, format);
        QFETCH(int, axes);
        QFETCH(int, written);
        QFETCH(int, match);
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QStringList, texts);
        sim::update([&](sim::State &s) {
            s.posFormat = TarvixBusiness::PosFormat(format);
            s.displayedAxisCount = axes;
            s.positionValuesWritten = written;
            s.matchStatus = TarvixBusiness::ToolWobjMatchStatus(match);
        });
        QVERIFY(sim::flush());
        QObject *bar = find("positionInfoBar");
        // The bar reads again on the controller's signals.
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("formatName").toString(), name, 5000);
        QCOMPARE(bar->property("jointDisplay").toBool(), format == 1);
        QObject *position = proxy("_positonInfo");
        int got = -2;
        QMetaObject::invokeMethod(position, "getPosFormatIndex", Q_RETURN_ARG(int, got));
        QCOMPARE(got, index);
        QStringList positions;
        QMetaObject::invokeMethod(position, "getPositions", Q_RETURN_ARG(QStringList, positions));
        if (texts.isEmpty()) {
            QCOMPARE(positions.size(), 6);
            QStringList axesNames;
            for (const QString &text : positions)
                axesNames << text.section(' ', 0, 0);
            QCOMPARE(axesNames, (QStringList{"X", "Y", "Z", "A", "B", "C"}));
            for (const QString &text : positions)
                QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^[XYZABC] -?\\d+\\.\\d{3}$"))), qPrintable(text));
        } else {
            QCOMPARE(positions, texts);
        }
        sim::update([](sim::State &s) { s.joints[0] += 0.5; });
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("positions").toStringList().size(), positions.size(), 5000);
        // The coordinate box reacts only outside joint display.
        QCOMPARE(find("positionFormatArea")->property("enabled").toBool(), format != 1);
        sim::update([](sim::State &s) { s.joints[0] = 0; });
    }

    // Eight axes stay inside the bar, whole, in both layouts (on the PC the virtual panel
    // lies right of it), and a bar that starts shows where the robot stands.
    void eightAxesStayReadable()
    {
        sim::update([](sim::State &s) {
            s.posFormat = TarvixBusiness::PosFormat_Joint;
            s.displayedAxisCount = 8;
            s.joints[1] = -123.456;
        });
        QVERIFY(sim::flush());
        QVariant switched;
        QMetaObject::invokeMethod(view(), "switchWindowsByName", Q_RETURN_ARG(QVariant, switched),
                                  Q_ARG(QVariant, QStringLiteral("无此页面")));
        find("positionInfoBar")->setProperty("visible", true);
        auto *bar = qobject_cast<QQuickItem *>(find("positionInfoBar"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("positions").toStringList().size(), 8, 5000);
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QRectF panelRect;
        if (isPC()) {
            auto *panel = qobject_cast<QQuickItem *>(find("virtualPanel"));
            QVERIFY(panel && panel->isVisible());
            panelRect = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        }
        for (int i = 0; i < 8; ++i) {
            QQuickItem *value = itemIn(bar, QStringLiteral("positionValue%1").arg(i));
            QVERIFY2(value, qPrintable(QString::number(i)));
            QTRY_VERIFY(value->isVisible());
            auto rect = [value] { return value->mapRectToScene(QRectF(0, 0, value->width(), value->height())); };
            // The grid places its texts at its next polish.
            QTRY_VERIFY2(barRect.contains(rect()),
                         qPrintable(QStringLiteral("J%1 at %2,%3").arg(i + 1).arg(rect().x()).arg(rect().y())));
            QVERIFY(!panelRect.intersects(rect()));
            QCOMPARE(value->property("truncated").toBool(), false);
            QVERIFY(value->height() >= 14);
        }
        QCOMPARE(itemIn(bar, QStringLiteral("positionValue1"))->property("text").toString(), QStringLiteral("J2:-123.456"));
        QVERIFY(picture(isPC() ? QStringLiteral("pc_position_eight_axes.png") : QStringLiteral("pendant_position_eight_axes.png")));

        // A bar made now shows the position at once, before any signal of the controller.
        QQmlComponent component(g_pContext->GetQmlEngin(), QUrl(QStringLiteral("qrc:/Qml/PositionInfoBar.qml")));
        std::unique_ptr<QObject> fresh(component.create());
        QVERIFY2(fresh, qPrintable(component.errorString()));
        QStringList expected;
        QMetaObject::invokeMethod(proxy("_positonInfo"), "getPositions", Q_RETURN_ARG(QStringList, expected));
        QCOMPARE(fresh->property("positions").toStringList(), expected);
        QCOMPARE(expected.value(1), QStringLiteral("J2:-123.456"));
        fresh.reset();
        sim::update([](sim::State &s) {
            s.displayedAxisCount = 6;
            s.joints[1] = -20;
        });
    }

    // The dialog's choice goes to the controller; an index outside it asks for world.
    void chooseDisplaySystem_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("format");
        QTest::newRow("world") << 0 << 5;
        QTest::newRow("base") << 1 << 2;
        QTest::newRow("work object") << 2 << 4;
        QTest::newRow("flange") << 3 << 3;
        QTest::newRow("9 asks for world") << 9 << 5;
    }
    void chooseDisplaySystem()
    {
        QFETCH(int, index);
        QFETCH(int, format);
        sim::update([](sim::State &s) { s.posFormat = TarvixBusiness::PosFormat_Base; });
        bool ok = false;
        QVERIFY(QMetaObject::invokeMethod(proxy("_positonInfo"), "setPosFormat", Q_RETURN_ARG(bool, ok), Q_ARG(int, index)));
        QVERIFY(ok);
        QCOMPARE(int(sim::state().posFormat), format);
        QTRY_COMPARE_WITH_TIMEOUT(int(sim::state().posFormat), format, 5000);
    }

    // The dialog offers flange only for a tool the robot does not hold.
    void dialogChoices()
    {
        sim::update([](sim::State &s) {
            s.posFormat = TarvixBusiness::PosFormat_Flange;
            s.toolId = 2;
            s.toolHeldByRobot[2] = 0;
        });
        QObject *bar = find("positionInfoBar");
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("jointDisplay").toBool(), false, 5000);
        QObject *dialog = find("posFormatDialog");
        QVERIFY(tap(findIn(bar, "positionFormatArea")));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("robotHolds").toBool(), false);
        QCOMPARE(dialog->property("height").toReal(), 300.0);
        QCOMPARE(dialog->property("currentIndex").toInt(), 3);
        QVERIFY(picture(isPC() ? QStringLiteral("pc_position_dialog.png") : QStringLiteral("pendant_position_dialog.png")));
        QCOMPARE(dialog->property("choiceCount").toInt(), 4);
        QVERIFY(tap(findIn(dialog, "posFormatChoice1")));
        QCOMPARE(dialog->property("currentIndex").toInt(), 1);
        QVERIFY(tap(findIn(dialog, "posFormatOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(int(sim::state().posFormat), 2, 5000);
        sim::update([](sim::State &s) {
            s.toolId = 0;
            s.toolHeldByRobot[2] = 1;
        });
    }

    // The file the controller had loaded before the shell started shows in the pop-up, though
    // no change was ever signalled.
    void pointFileKnownAtStart()
    {
        qobject_cast<QQuickItem *>(find("positionInfoBar"))->setVisible(true);
        auto *button = qobject_cast<QQuickItem *>(find("positionPointFile"));
        QTRY_VERIFY(button && button->isVisible());
        QVERIFY(tap(button));
        QObject *menu = find("positionPointFileMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(find("positionPointFileText")->property("text").toString(), QStringLiteral("[P.pts]"));
        QVERIFY(picture(isPC() ? QStringLiteral("pc_point_file.png") : QStringLiteral("pendant_point_file.png")));
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    void pointFileName()
    {
        sim::update([](sim::State &s) { s.loadedPointFile = "焊接点.rp"; });
        QTRY_COMPARE_WITH_TIMEOUT(prop("positionInfoBar", "pointFile").toString(), QStringLiteral("焊接点.rp"), 5000);
    }

    // ---- global tips ----------------------------------------------------------------

    void tipOfEveryKind_data()
    {
        QTest::addColumn<int>("tipType");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("infoType");
        for (int v = 0; v < 8; ++v)
            QTest::addRow("type %d", v) << v << (v < 4 ? "infoTip" : "closeTip") << v % 4;
        QTest::newRow("type 8 is dropped") << 8 << QString() << -1;
    }
    void tipOfEveryKind()
    {
        QFETCH(int, tipType);
        QFETCH(QString, file);
        QFETCH(int, infoType);
        // An information tip stays the operator's 1.5 s.  Here it stays until the case has seen
        // it, then only a moment: the case waits on the tips themselves, never the whole pause.
        QCOMPARE(tips()->property("infoLifetimeMs").toInt(), 1500);
        const auto lifetime = [](int ms) { tips()->setProperty("infoLifetimeMs", ms); };
        const auto restoreLifetime = qScopeGuard([&lifetime] { lifetime(1500); });
        lifetime(60000);
        // From a thread of the library's, as the controller side raises them.
        const auto raise = [](int type, const char *text) {
            std::unique_ptr<QThread> raiser(QThread::create([type, text] {
                TarvixLog::GlobalTip::getInstance()->popTip(TarvixLog::GlobalTip::TipType(type), text);
            }));
            raiser->start();
            return raiser->wait(5000);
        };
        QVERIFY(raise(tipType, "提示 {} %1"));
        if (file.isEmpty()) {
            // An information tip raised after it comes alone: the dropped one made nothing.
            QVERIFY(raise(0, "之后"));
            QTRY_COMPARE_WITH_TIMEOUT(tipList().size(), 1, 5000);
            QCOMPARE(tipAt(0)->property("tipInfo").toString(), QStringLiteral("之后"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(tipList().size(), 1, 5000);
        QObject *tip = tipAt(0);
        QCOMPARE(tip->objectName(), file);
        QCOMPARE(tip->property("infoType").toInt(), infoType);
        QCOMPARE(tip->property("tipInfo").toString(), QStringLiteral("提示 {} %1"));
        QTRY_VERIFY(tip->property("opened").toBool());
        if (file == QLatin1String("infoTip")) {
            // Gone by itself (its running lifetime starts again, shorter).
            lifetime(100);
            QTRY_COMPARE_WITH_TIMEOUT(tipList().size(), 0, 5000);
        } else {
            // Outlives an information tip shown after it: it waits for its close mark.
            QVERIFY(raise(0, "之后"));
            QTRY_COMPARE_WITH_TIMEOUT(tipList().size(), 2, 5000);
            lifetime(100);
            QTRY_COMPARE_WITH_TIMEOUT(tipList().size(), 1, 5000);
            QCOMPARE(tipAt(0), tip);
            QVERIFY(tap(tip->findChild<QObject *>("tipClose")));
            QTRY_COMPARE(tipList().size(), 0);
        }
    }

    // Five tips: the three newest show in their rows; when the newest goes, the fourth shows.
    void tipColumn()
    {
        QObject *tipProxy = proxy("_globalTipPopup");
        for (int i = 0; i < 5; ++i)
            QMetaObject::invokeMethod(tipProxy, "addGlobalTipPopup", Q_ARG(int, 1), Q_ARG(int, i % 4),
                                      Q_ARG(QString, QStringLiteral("第%1条").arg(i)));
        // Made at the end of this turn of the event loop.
        QTRY_COMPARE(tipList().size(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(tipAt(0)->property("offset").toReal(), 48.0, 3000);
        for (int i = 0; i < 5; ++i) {
            QObject *tip = tipAt(i);
            QCOMPARE(tip->property("index").toInt(), i);
            QCOMPARE(tip->property("tipInfo").toString(), QStringLiteral("第%1条").arg(4 - i));
            QCOMPARE(tip->property("visible").toBool(), i < 3);
            if (i < 3)
                QTRY_COMPARE(tip->property("y").toReal(), 48.0 + 56 * i);
        }
        QVERIFY(picture(isPC() ? QStringLiteral("pc_tips.png") : QStringLiteral("pendant_tips.png")));
        QObject *fourth = tipAt(3);
        QVERIFY(tap(tipAt(0)->findChild<QObject *>("tipClose")));
        QTRY_COMPARE(tipList().size(), 4);
        QCOMPARE(tipAt(2), fourth);
        QVERIFY(fourth->property("visible").toBool());
        QCOMPARE(fourth->property("index").toInt(), 2);
        // A kind the column does not know shows nothing.
        QMetaObject::invokeMethod(tipProxy, "addGlobalTipPopup", Q_ARG(int, 2), Q_ARG(int, 0), Q_ARG(QString, "x"));
        QCOMPARE(tipList().size(), 4);
        clearTips();
    }

    // A tip's text is shown as text: markup in it is neither drawn nor followed (an image
    // address would be fetched), whichever kind of tip carries it.
    void tipTextsAreTexts()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString markup = QStringLiteral("<img src=\"http://127.0.0.1:%1/a.png\"><b>粗体</b> &amp;")
                                   .arg(server.serverPort());
        QObject *tipProxy = proxy("_globalTipPopup");
        QMetaObject::invokeMethod(tipProxy, "addGlobalTipPopup", Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(QString, markup));
        QMetaObject::invokeMethod(tipProxy, "addGlobalTipPopup", Q_ARG(int, 1), Q_ARG(int, 2), Q_ARG(QString, markup));
        QMetaObject::invokeMethod(tipProxy, "addGlobalOperateTipPopup", Q_ARG(int, 5), Q_ARG(int, 3),
                                  Q_ARG(QString, markup), Q_ARG(QString, markup));
        QTRY_COMPARE(tipList().size(), 3);
        for (int i = 0; i < 3; ++i) {
            QObject *tip = tipAt(i);
            QTRY_VERIFY(tip->property("opened").toBool());
            QList<QObject *> texts = tip->findChildren<QObject *>(QStringLiteral("tipText"));
            texts += tip->findChildren<QObject *>(QStringLiteral("tipOperation"));
            QVERIFY(!texts.isEmpty());
            for (QObject *text : texts) {
                QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
                QCOMPARE(text->property("text").toString(), markup);
            }
        }
        QVERIFY(picture(isPC() ? QStringLiteral("pc_tips_markup.png") : QStringLiteral("pendant_tips_markup.png")));
        // Nothing is fetched (a short wait: the fetch would start as the tips are drawn).
        QTest::qWait(1000);
        QVERIFY(!server.hasPendingConnections());
        clearTips();
    }

    // A flood of tips: with 1000 up, 3000 more leave a bounded column that still holds the
    // operation tip and shows the newest tips.
    void tipColumnStaysBounded()
    {
        QObject *tipProxy = proxy("_globalTipPopup");
        const int bound = tips()->property("maxTips").toInt();
        QVERIFY(bound >= 3);
        auto add = [tipProxy](const QString &prefix, int count) {
            for (int i = 0; i < count; ++i)
                QMetaObject::invokeMethod(tipProxy, "addGlobalTipPopup", Q_ARG(int, 1), Q_ARG(int, i % 4),
                                          Q_ARG(QString, prefix + QString::number(i)));
        };
        add(QStringLiteral("旧提示 "), 1000);
        QTRY_COMPARE(tipList().size(), bound);
        QMetaObject::invokeMethod(tipProxy, "addGlobalOperateTipPopup", Q_ARG(int, 77), Q_ARG(int, 2),
                                  Q_ARG(QString, QStringLiteral("伺服未使能")), Q_ARG(QString, QStringLiteral("立即使能")));
        QTRY_COMPARE(tipAt(0)->objectName(), QStringLiteral("operateTip"));
        QCOMPARE(tipList().size(), bound);
        add(QStringLiteral("新提示 "), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(tipAt(0)->property("tipInfo").toString(), QStringLiteral("新提示 2999"), 30000);
        QCOMPARE(tipList().size(), bound);
        int operations = 0;
        for (int i = 0; i < bound; ++i) {
            QObject *tip = tipAt(i);
            QCOMPARE(tip->property("index").toInt(), i);
            QCOMPARE(tip->property("visible").toBool(), i < 3);
            operations += tip->objectName() == QLatin1String("operateTip") ? 1 : 0;
        }
        QCOMPARE(operations, 1);
        QCOMPARE(tipAt(bound - 1)->objectName(), QStringLiteral("operateTip"));
        QCOMPARE(tipAt(bound - 2)->property("tipInfo").toString(), QStringLiteral("新提示 %1").arg(3000 - bound + 1));
        clearTips();
    }

    // An operation tip: a click on its operation runs what the library kept for it (here a
    // controller command) and ends the tip.
    // A warning or an error a page raised as a tip also stays in the message bar as a line of
    // its own; the library's tips (which chose their outputs) and plain notices do not.
    void failureTipsAlsoGoIntoTheBar_data()
    {
        QTest::addColumn<bool>("fromPage");
        QTest::addColumn<int>("infoType");
        QTest::addColumn<int>("barType");   // -1: not in the bar
        QTest::newRow("page error") << true << 3 << 2;
        QTest::newRow("page warning") << true << 2 << 1;
        QTest::newRow("page notice") << true << 0 << -1;
        QTest::newRow("page success") << true << 1 << -1;
        QTest::newRow("library error tip") << false << 3 << -1;
    }
    void failureTipsAlsoGoIntoTheBar()
    {
        QFETCH(bool, fromPage);
        QFETCH(int, infoType);
        QFETCH(int, barType);
        const QString text = QStringLiteral("提示%1%2").arg(fromPage).arg(infoType);
        if (fromPage)
            QMetaObject::invokeMethod(proxy("_globalTipPopup"), "addGlobalTipPopup", Q_ARG(int, 0),
                                      Q_ARG(int, infoType), Q_ARG(QString, text));
        else
            TarvixLog::popErrorTip(text.toStdString());
        QTRY_VERIFY(!tipList().isEmpty());
        QCOMPARE(tipAt(0)->property("tipInfo").toString(), text);
        auto countOf = [](const QString &what, int type) {
            QString html;
            QMetaObject::invokeMethod(proxy("_printInfo"), "getInfoString", Q_RETURN_ARG(QString, html), Q_ARG(int, type));
            return html.count(what);
        };
        auto count = [&](int type) { return countOf(text, type); };
        // The bar takes its entries in order: once a line posted after the tip is in, a line
        // the tip made would be in too.
        const QString marker = QStringLiteral("标记%1%2").arg(fromPage).arg(infoType);
        popInfoMessage(ToPrintInfo, marker.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(countOf(marker, 0) == 1, 30000);
        QCOMPARE(count(0), barType < 0 ? 0 : 1);
        if (barType > 0)
            QCOMPARE(count(barType), 1);
        if (fromPage && infoType == 3)
            QVERIFY(picture(isPC() ? QStringLiteral("pc_failure_tip.png") : QStringLiteral("pendant_failure_tip.png")));
        clearTips();
    }

    void operationTip()
    {
        auto *control = TarvixBusiness::business<TarvixBusiness::IControlService>(g_pContext->GetController(),
                                                                                   TarvixBusiness::Service_Control);
        const int id = TarvixLog::GlobalTip::getInstance()->addOperateTip(
            TarvixLog::GlobalTip::OperateWarning, "伺服未使能", "立即使能", [control] { control->setEnable(true); });
        QTRY_COMPARE_WITH_TIMEOUT(tipList().size(), 1, 5000);
        QObject *tip = tipAt(0);
        QCOMPARE(tip->objectName(), QStringLiteral("operateTip"));
        QCOMPARE(tip->property("operateId").toInt(), id);
        QCOMPARE(tip->property("operationInfo").toString(), QStringLiteral("立即使能"));
        QTRY_VERIFY(tip->property("opened").toBool());
        QTRY_COMPARE(tip->property("offset").toReal(), 48.0);
        QVERIFY(picture(isPC() ? QStringLiteral("pc_operation_tip.png") : QStringLiteral("pendant_operation_tip.png")));
        QVERIFY(tap(tip->findChild<QObject *>("tipOperation")));
        QVERIFY(sim::waitForCall("IControlService::setEnable", 5000));
        QTRY_COMPARE(tipList().size(), 0);
        sim::update([](sim::State &s) { s.enabled = false; });
    }

    // ---- header ---------------------------------------------------------------------

    void headerFollowsThePanels()
    {
        QObject *bar = header();
        emit m_panel.speedChanged(55);
        QCOMPARE(bar->property("speedText").toString(), QStringLiteral("55%"));
        emit m_panel.coordChanged(3);
        QCOMPARE(bar->property("coordIndex").toInt(), 3);
        QCOMPARE(find("headerCoordIcon")->property("source").toUrl(), QUrl("qrc:/Resource/Header/coord_tool.png"));
        m_panel.tool = 2;
        m_panel.wobj = 5;
        m_panel.load = 1;
        emit m_panel.toolWobjLoadIdChanged();
        QCOMPARE(bar->property("toolText").toString(), QStringLiteral("T 2"));
        QCOMPARE(bar->property("wobjText").toString(), QStringLiteral("W 5"));
        QCOMPARE(bar->property("loadText").toString(), QStringLiteral("L 1"));
        m_panel.body = false;
        m_panel.configured = true;
        m_panel.external = 2;
        emit m_panel.mechUnitStatusChanged();
        QCOMPARE(bar->property("activeBody").toBool(), false);
        QCOMPARE(bar->property("activeExternalShaftIndex").toInt(), 2);
        QVERIFY(shown(find("headerMechUnit")));
        emit m_panel.pluginNumChanged(2);
        QCOMPARE(bar->property("pluginNum").toInt(), 2);
        m_mechUnit.cooperating = true;
        emit m_mechUnit.cooperateChanged(true);
        QCOMPARE(bar->property("cooperating").toBool(), true);
        QVERIFY(picture(isPC() ? QStringLiteral("pc_header_motion.png") : QStringLiteral("pendant_header_motion.png")));
        m_mechUnit.cooperating = false;
        emit m_mechUnit.cooperateChanged(false);
        QCOMPARE(bar->property("cooperating").toBool(), false);
        emit m_panel.pluginNumChanged(0);
        m_panel.body = true;
        m_panel.configured = false;
        emit m_panel.mechUnitStatusChanged();
        QVERIFY(!shown(find("headerMechUnit")));
    }

    void headerFollowsUserAndAuthority()
    {
        QObject *bar = header();
        emit m_login.sigLogin(3);
        QCOMPARE(bar->property("userMode").toInt(), 3);
        emit m_login.sigLogin(9);
        QCOMPARE(bar->property("userMode").toInt(), 3);
        emit m_login.sigLogOut();
        QCOMPARE(bar->property("userMode").toInt(), 1);
        emit m_login.sigTestMode(1);
        QVERIFY(shown(find("headerTestMark")));
        emit m_login.sigTestMode(2);
        QVERIFY(!shown(find("headerTestMark")));
        emit m_authority.sigCtrlAuthorityChanged(2);
        QCOMPARE(bar->property("ctrlAuthority").toInt(), 2);
        emit m_authority.sigCtrlAuthorityChanged(0);
        emit m_log.newLog();
        QVERIFY(shown(find("headerLogDot")));
        QSignalSpy logShow(bar, SIGNAL(sigLogShow()));
        QVERIFY(tap(find("headerLog")));
        QCOMPARE(logShow.count(), 1);
        QVERIFY(!shown(find("headerLogDot")));
        // The main view toggles the log page with it.
        QTRY_VERIFY(shown(find("logPage")));
        QVERIFY(tap(find("headerLog")));
        QTRY_VERIFY(!shown(find("logPage")));
    }

    // Becoming visible, the bar reads everything again.
    void headerReadsWhenShown()
    {
        QQuickItem *bar = qobject_cast<QQuickItem *>(header());
        m_login.mode = 4;
        m_authority.authority = 1;
        m_panel.tool = 7;
        sim::update([](sim::State &s) { s.deviceStateOverride = 2; });
        QVERIFY(sim::flush());
        const int refreshes = m_panel.refreshes;
        bar->setVisible(false);
        bar->setVisible(true);
        QCOMPARE(m_panel.refreshes, refreshes + 1);
        QCOMPARE(bar->property("userMode").toInt(), 4);
        QCOMPARE(bar->property("ctrlAuthority").toInt(), 1);
        QCOMPARE(bar->property("toolText").toString(), QStringLiteral("T 7"));
        int state = -9;
        QMetaObject::invokeMethod(proxy("_state"), "getState", Q_RETURN_ARG(int, state));
        QCOMPARE(state, 2);
        QCOMPARE(bar->property("stopShown").toBool(), true);
        QVERIFY(picture(isPC() ? QStringLiteral("pc_header_stop.png") : QStringLiteral("pendant_header_stop.png")));
        m_login.mode = 1;
        m_authority.authority = 0;
        m_panel.tool = 0;
        emit m_login.sigLogin(1);
        emit m_authority.sigCtrlAuthorityChanged(0);
        emit m_panel.toolWobjLoadIdChanged();
    }

    void warmUp_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<QString>("text");
        QTest::newRow("running, 30") << 1 << 30 << true << "热机速度：30";
        QTest::newRow("running, negative") << 1 << -5 << true << "热机速度：-5";
        QTest::newRow("state 0") << 0 << 30 << false << QString();
        QTest::newRow("state 2") << 2 << 30 << false << QString();
    }
    void warmUp()
    {
        QFETCH(int, state);
        QFETCH(int, speed);
        QFETCH(bool, shows);
        QFETCH(QString, text);
        if (!shows) {
            sim::setWarmUp(1, 1);
            QTRY_VERIFY_WITH_TIMEOUT(shown(find("headerWarmUp")), 5000);
        }
        sim::setWarmUp(state, speed);
        QTRY_COMPARE_WITH_TIMEOUT(shown(find("headerWarmUp")), shows, 5000);
        if (shows)
            QTRY_COMPARE(find("headerWarmUpText")->property("text").toString(), text);
    }

    // The stop block never covers the warm-up speed, on the narrow pendant screen either.
    void stopBlockLeavesTheWarmUpBox()
    {
        sim::setWarmUp(1, 30);
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("headerWarmUp")), 5000);
        sim::update([](sim::State &s) { s.deviceStateOverride = 2; });
        QTRY_VERIFY_WITH_TIMEOUT(header()->property("stopShown").toBool(), 5000);
        auto *warmUp = qobject_cast<QQuickItem *>(find("headerWarmUp"));
        auto *stop = qobject_cast<QQuickItem *>(find("headerStop"));
        QVERIFY(shown(stop));
        QVERIFY2(stop->x() >= warmUp->x() + warmUp->width(),
                 qPrintable(QStringLiteral("stop at %1, warm-up ends at %2").arg(stop->x()).arg(warmUp->x() + warmUp->width())));
        QCOMPARE(stop->x() + stop->width(), qobject_cast<QQuickItem *>(header())->width());
        // Its text stays whole inside it.
        auto *text = stop->childItems().value(0);
        QVERIFY(text && text->x() + text->width() <= stop->width());
        QVERIFY(picture(isPC() ? QStringLiteral("pc_header_stop_warmup.png") : QStringLiteral("pendant_header_stop_warmup.png")));
        // Without the warm-up the block has its full width again.
        sim::setWarmUp(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(find("headerWarmUp")), 5000);
        QCOMPARE(stop->width(), 366.0);
        sim::update([](sim::State &s) { s.deviceStateOverride = -1; });
        QTRY_VERIFY_WITH_TIMEOUT(!header()->property("stopShown").toBool(), 5000);
    }

    // The open message bar with live messages that come one by one: one line each, in the
    // order they came, the newest at the bottom; the page behind never shows through.
    void messageBarShowsLiveMessagesLineByLine()
    {
        QObject *bar = find("printInfoBar");
        if (!shown(bar))
            QVERIFY(tap(find("headerNotify")));
        QTRY_VERIFY(shown(bar));
        QCOMPARE(bar->property("color").value<QColor>().alpha(), 255);
        const QStringList messages{"第一条 A", "第二条 &amp; <b>B</b>", "第三条 B", "第四条", "第五条"};
        auto *printInfo = qobject_cast<CPrintInfoBar *>(proxy("_printInfo"));
        QVERIFY(printInfo);
        for (int i = 0; i < messages.size(); ++i) {
            // The bar's refresh with the message: appended, or the bar rebuilt when it holds
            // more than its bound (what the suite's earlier cases left there decides which).
            QSignalSpy added(printInfo, SIGNAL(addPrintInfoSig(QString)));
            QSignalSpy rebuilt(printInfo, SIGNAL(resetPrintInfoSig(QString)));
            if (i % 2)
                popWarningMessage(ToPrintInfo, messages.at(i));
            else
                popInfoMessage(ToPrintInfo, messages.at(i));
            QTRY_VERIFY2_WITH_TIMEOUT(added.count() + rebuilt.count() > 0,
                                      qPrintable(QStringLiteral("%1 entries held").arg(printInfo->entryCount())), 5000);
        }
        auto *list = qobject_cast<QQuickItem *>(find("printInfoList"));
        QTRY_VERIFY(list->property("count").toInt() >= 5);
        // The lines in sight, top to bottom.
        QList<QQuickItem *> lines;
        auto linesInSight = [&] {
            lines.clear();
            // The list's lines hang in its content item, not in the object tree.
            for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems())
                if (item->objectName() == QLatin1String("printInfoLine") && item->isVisible())
                    lines << item;
            std::sort(lines.begin(), lines.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
            return lines.size() >= 5 && lines.last()->property("text").toString().endsWith(QStringLiteral("第五条"));
        };
        QTRY_VERIFY(linesInSight());
        const QList<QQuickItem *> newest = lines.mid(lines.size() - 5);
        for (int i = 0; i < 5; ++i) {
            const QString text = newest.at(i)->property("text").toString();
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\x{FF1A}"))), qPrintable(text));
            QCOMPARE(text.section(QChar(0xFF1A), 1), messages.at(i));
            QCOMPARE(newest.at(i)->height(), 19.0);
            if (i > 0)
                QCOMPARE(newest.at(i)->y(), newest.at(i - 1)->y() + 19);
        }
        // The newest line is in sight at the bottom of the text area.
        const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF last = newest.last()->mapRectToScene(QRectF(0, 0, newest.last()->width(), newest.last()->height()));
        QVERIFY2(area.contains(last), qPrintable(QStringLiteral("%1 %2").arg(area.bottom()).arg(last.bottom())));
        QVERIFY(picture(isPC() ? QStringLiteral("pc_message_bar_five.png") : QStringLiteral("pendant_message_bar_five.png")));
        QVERIFY(tap(find("printInfoClose")));
        QTRY_VERIFY(!shown(bar));
    }

    // The header's notification button and the position bar's summary open the message bar.
    void notificationOpensTheBar()
    {
        QObject *bar = find("printInfoBar");
        QVERIFY(!shown(bar));
        popWarningMessage(ToPrintInfo, "通知 {}");
        QTRY_VERIFY_WITH_TIMEOUT(header()->property("newInfo").toBool(), 5000);
        QVERIFY(tap(find("headerNotify")));
        QTRY_VERIFY(shown(bar));
        QVERIFY(!header()->property("newInfo").toBool());
        QVERIFY(tap(find("printInfoClose")));
        QTRY_VERIFY(!shown(bar));
    }

    // ---- a blocking call from a page -------------------------------------------------

    // While a page waits for the controller, the waiting text shows and nothing can be
    // operated; both end with the call.
    void blockingCallShowsWaitingAndBlocks()
    {
        sim::script("IControlService::setEnable").delay(1500);
        QObject *waiting = find("waiting");
        QObject *blocker = find("inputBlocker");
        QObject *printBar = find("printInfoBar");
        QVERIFY(!waiting->property("isOpened").toBool());
        QVERIFY(!blocker->property("visible").toBool());
        bool openedDuring = false, blockedDuring = false, barOpenedByClick = false;
        QString textDuring;
        QTimer::singleShot(700, this, [&] {
            openedDuring = waiting->property("isOpened").toBool();
            blockedDuring = blocker->property("visible").toBool();
            textDuring = waiting->property("info").toString();
            QVERIFY(picture(isPC() ? QStringLiteral("pc_waiting.png") : QStringLiteral("pendant_waiting.png")));
            // A tap on the notification button reaches nothing.
            QVERIFY(tap(find("headerNotify")));
            QCoreApplication::processEvents();
            barOpenedByClick = shown(printBar);
        });
        bool enabled = false;
        QVERIFY(QMetaObject::invokeMethod(&m_page, "enable", Q_RETURN_ARG(bool, enabled)));
        QVERIFY(enabled);
        QVERIFY(openedDuring);
        QVERIFY(blockedDuring);
        QCOMPARE(textDuring, QStringLiteral("Waiting"));
        QVERIFY(!barOpenedByClick);
        QTRY_VERIFY(!waiting->property("isOpened").toBool());
        QVERIFY(!blocker->property("visible").toBool());
        QVERIFY(tap(find("headerNotify")));
        QTRY_VERIFY(shown(printBar));
        QVERIFY(tap(find("printInfoClose")));
        QTRY_VERIFY(!shown(printBar));
        sim::script("IControlService::setEnable").clear();
        sim::update([](sim::State &s) { s.enabled = false; });
    }

    // The blocker and the indicator open with every wait all day: opening them again leaves
    // nothing behind on them (a blocker made from a component kept its context each time).
    void waitsLeaveNothingOnTheBlocker()
    {
        QObject *blocker = find("inputBlocker");
        QObject *waiting = find("waiting");
        const auto objectsBelow = [](QObject *o) { return o->findChildren<QObject *>().size(); };
        const auto oneWait = [&] {
            bool enabled = false, blockedDuring = false;
            QTimer::singleShot(0, this, [&] { blockedDuring = blocker->property("visible").toBool(); });
            QVERIFY(QMetaObject::invokeMethod(&m_page, "enable", Q_RETURN_ARG(bool, enabled)));
            QVERIFY(enabled);
            QVERIFY(blockedDuring);
            QTRY_VERIFY(!blocker->property("visible").toBool());
            sim::update([](sim::State &s) { s.enabled = false; });
        };
        sim::script("IControlService::setEnable").delay(300);
        oneWait();
        const int onBlocker = objectsBelow(blocker), onWaiting = objectsBelow(waiting);
        for (int i = 0; i < 5; ++i)
            oneWait();
        sim::script("IControlService::setEnable").clear();
        QCOMPARE(objectsBelow(blocker), onBlocker);
        QCOMPARE(objectsBelow(waiting), onWaiting);
    }

    // ---- pictures of the whole view ---------------------------------------------------

    PENDARA_REAL_SCREEN_ONLY void wholeView()
    {
        QVERIFY(picturesTaken());
        QVariant switched;
        QMetaObject::invokeMethod(view(), "switchWindowsByName", Q_RETURN_ARG(QVariant, switched),
                                  Q_ARG(QVariant, QStringLiteral("无此页面")));
        clearTips();
        find("positionInfoBar")->setProperty("visible", true);
        sim::update([](sim::State &s) {
            s.deviceStateOverride = 1;
            s.posFormat = TarvixBusiness::PosFormat_World;
            s.loadedPointFile = "main.rp";
        });
        emit m_panel.speedChanged(30);
        emit m_panel.coordChanged(1);
        emit m_login.sigLogin(2);
        sim::setWarmUp(1, 20);
        popInfoMessage(ToPrintInfo, "工程已加载");
        popWarningMessage(ToPrintInfo, "控制器断开连接");
        popErrorMessage(ToPrintInfo | ToTip, "伺服报警 {E1001}");
        QTRY_VERIFY_WITH_TIMEOUT(!prop("positionInfoBar", "summary").toString().isEmpty(), 5000);
        QVERIFY(picture(isPC() ? QStringLiteral("pc_main_view.png") : QStringLiteral("pendant_main_view.png")));
        QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisible");
        QTRY_VERIFY(shown(find("printInfoBar")));
        QVERIFY(picture(isPC() ? QStringLiteral("pc_message_bar.png") : QStringLiteral("pendant_message_bar.png")));
        QMetaObject::invokeMethod(find("printInfoBar"), "toggleExpanded");
        QVERIFY(picture(isPC() ? QStringLiteral("pc_message_bar_collapsed.png") : QStringLiteral("pendant_message_bar_collapsed.png")));
        QMetaObject::invokeMethod(find("printInfoBar"), "toggleExpanded");
        QVERIFY(tap(find("printInfoClose")));
        QTRY_VERIFY(!shown(find("printInfoBar")));
        sim::setWarmUp(0, 0);
    }
};

PENDARA_CHOSEN_QTEST_MAIN(TestShellBars)
#include "tst_ShellBars.moc"
