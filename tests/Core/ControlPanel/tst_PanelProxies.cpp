// The motion panels' proxies against the simulated controller, in the running program:
// values range-checked before they are narrowed, the functional-safety password sent as
// typed, mode setters that do not claim success on a failed query, the unit key on short
// lists, the independent-axis table inside its record, and the stop of a running program
// before the control authority changes.

#include <ChosenFunctions.h>
#include <OperatorTap.h>
#include "PanelWindow.h"

#include "Proxy/ControlPanel/CFuncSafePasswardProxy.h"
#include "Proxy/ControlPanel/CMechUnit.h"
#include "Proxy/ControlPanel/CtrlAuthorityProxy.h"

#include <Simulator/PanelState.h>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QueuedSignalSpy.h>
#include <TarvixBusiness/IUser.h>
#include <TarvixBusiness/StatusChecks.h>
#include <TarvixLog/GlobalTip.h>

#include <QScopeGuard>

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

class TestPanelProxies : public QObject
{
    Q_OBJECT
    ShellTest::Shell m_shell;

    static CMechUnit *mechUnit() { return qobject_cast<CMechUnit *>(contextObject("_mechUnit")); }
    static CFuncSafePasswardProxy *funcSafe()
    {
        return qobject_cast<CFuncSafePasswardProxy *>(contextObject("_funcSafePassward"));
    }
    static int checkPassword(const QString &typed)
    {
        int got = -5;
        QMetaObject::invokeMethod(funcSafe(), "checkSafeParaPasswordText", Q_RETURN_ARG(int, got), Q_ARG(QString, typed));
        return got;
    }
    static int setAuthority(int authority, int speed)
    {
        int result = -5;
        QMetaObject::invokeMethod(contextObject("_authority"), "setCtrlAuthority", Q_RETURN_ARG(int, result),
                                  Q_ARG(int, authority), Q_ARG(int, speed));
        return result;
    }
    static QObject *authorityNotice() { return item("ctrlAuthorityDialog")->findChild<QObject *>("authorityNotice"); }
    // The dialog as the operator opens it: the header's control key (it is made on the first).
    static QQuickItem *openAuthorityDialog()
    {
        QQuickItem *key = item("headerControl");
        if (!key || !Operator::tap(key))
            return nullptr;
        QQuickItem *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = item("ctrlAuthorityDialog")) && dialog->isVisible(); }, 5000))
            return nullptr;
        return dialog;
    }
    static bool anyStartsWith(const QStringList &texts, const QString &start)
    {
        return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(start); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startWindow(m_shell));
        // The wait after a wrong password, shortened for the suite.
        funcSafe()->setFirstLockoutMs(300);
    }
    void cleanupTestCase() { m_shell.stop(); }
    void init()
    {
        sim::reset();
        sim::flush();
        sim::clearCalls();
    }

    void numbersOutsideTheControllerTypeAreRefused_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("sent");
        QTest::newRow("tool 3") << 3 << true;
        QTest::newRow("tool 65537") << 65537 << false;
        QTest::newRow("tool -1") << -1 << false;
    }
    void numbersOutsideTheControllerTypeAreRefused()
    {
        QFETCH(int, id);
        QFETCH(bool, sent);
        QCOMPARE(mechUnit()->setToolId(id), sent);
        QCOMPARE(sim::callCount("ITool::selectById"), sent ? 1 : 0);
        QCOMPARE(sim::state().toolId, sent ? id : 0);
    }

    void passwordSentAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::newRow("as stored") << "0123" << 0;
        QTest::newRow("leading zero dropped") << "123" << int(sim::Refused);
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("not digits") << "12a" << -1;
    }
    void passwordSentAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, result);
        sim::update([](sim::State &s) { s.panel.funcSafetyPasswordText = "0123"; });
        int got = -5;
        QVERIFY(QMetaObject::invokeMethod(contextObject("_funcSafePassward"), "checkSafeParaPasswordText",
                                          Q_RETURN_ARG(int, got), Q_ARG(QString, typed)));
        QCOMPARE(got, result);
        QCOMPARE(sim::callCount("IFuncSafetyService::checkPasswordText"), result == -1 ? 0 : 1);
    }

    // Each wrong password makes the next attempt wait longer; an attempt within the wait is
    // refused without asking the controller; the right one clears the count.
    void wrongPasswordsWaitLonger()
    {
        sim::update([](sim::State &s) { s.panel.funcSafetyPasswordText = "0123"; });
        QTRY_COMPARE_WITH_TIMEOUT(funcSafe()->lockoutRemainingMs(), 0, 20000);
        QCOMPARE(checkPassword("0123"), 0);   // a clean count
        sim::clearCalls();

        QVERIFY(checkPassword("9999") != 0);
        const int first = funcSafe()->lockoutRemainingMs();
        QVERIFY2(first > 0 && first <= 300, qPrintable(QString::number(first)));
        QCOMPARE(checkPassword("0123"), -1);   // even the right one waits
        QCOMPARE(sim::callCount("IFuncSafetyService::checkPasswordText"), 1);

        QTRY_COMPARE_WITH_TIMEOUT(funcSafe()->lockoutRemainingMs(), 0, 20000);
        QVERIFY(checkPassword("9999") != 0);
        const int second = funcSafe()->lockoutRemainingMs();
        QVERIFY2(second > 300 && second <= 600, qPrintable(QString::number(second)));
        QCOMPARE(sim::callCount("IFuncSafetyService::checkPasswordText"), 2);

        QTRY_COMPARE_WITH_TIMEOUT(funcSafe()->lockoutRemainingMs(), 0, 20000);
        QCOMPARE(checkPassword("0123"), 0);
        QCOMPARE(funcSafe()->lockoutRemainingMs(), 0);
        QVERIFY(checkPassword("9999") != 0);   // counting starts again from the first wait
        QVERIFY(funcSafe()->lockoutRemainingMs() <= 300);
        QTRY_COMPARE_WITH_TIMEOUT(funcSafe()->lockoutRemainingMs(), 0, 20000);
    }

    // Without its proxy the gate refuses: the functional-safety page is not opened.
    void funcSafeGateWithoutItsProxyRefuses()
    {
        QQuickItem *gate = item("funcSafeGate");
        QSignalSpy opened(gate, SIGNAL(sigSwitchToFuncSafe()));
        QQmlContext *root = g_pContext->GetQmlEngin()->rootContext();
        QObject *proxy = funcSafe();
        root->setContextProperty(QStringLiteral("_funcSafePassward"), QVariant::fromValue<QObject *>(nullptr));
        QVERIFY(QMetaObject::invokeMethod(gate, "open"));
        root->setContextProperty(QStringLiteral("_funcSafePassward"), proxy);
        QCOMPARE(opened.count(), 0);
        // No password dialog either (it is made when first needed).
        const QObject *dialog = gate->property("dialog").value<QObject *>();
        QVERIFY(!dialog || !dialog->property("visible").toBool());
    }

    // The remote I/O unit's start speed: 1 to 100, never sent as 0.
    void remoteIoStartSpeedIsRangeChecked_data()
    {
        QTest::addColumn<int>("authority");
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("I/O, 0") << 3 << 0 << false;
        QTest::newRow("I/O, 101") << 3 << 101 << false;
        QTest::newRow("I/O automatic only, -4") << 5 << -4 << false;
        QTest::newRow("I/O, 1") << 3 << 1 << true;
        QTest::newRow("I/O automatic only, 100") << 5 << 100 << true;
        QTest::newRow("Ethernet, 0") << 2 << 0 << true;
    }
    void remoteIoStartSpeedIsRangeChecked()
    {
        QFETCH(int, authority);
        QFETCH(int, speed);
        QFETCH(bool, sent);
        QCOMPARE(setAuthority(authority, speed), sent ? 0 : -1);
        QCOMPARE(sim::callCount("IControlAuthority::setAuthority"), sent ? 1 : 0);
        QCOMPARE(sim::state().authority, sent ? authority : 0);
        setAuthority(0, 0);
    }

    // Through the dialog: a failed speed query leaves the field empty, and switching to the
    // I/O unit is refused with a notice until a valid speed is typed.  The authority line
    // names the authority in force, not the entry only clicked.
    void authorityDialogNeedsAValidStartSpeed()
    {
        sim::script("IControlAuthority::remoteDefaultSpeed").failAlways();
        QQuickItem *dialog = openAuthorityDialog();
        QVERIFY(dialog);
        QCOMPARE(item("speedField")->property("text").toString(), QString());
        const QString line = item("authorityLine")->property("text").toString();
        QVERIFY2(line.contains(QStringLiteral("示教器")), qPrintable(line));

        clickOn(item("authorityChoice2"));
        QTRY_VERIFY_WITH_TIMEOUT(item("speedField")->isVisible(), 5000);
        QCOMPARE(item("authorityLine")->property("text").toString(), line);
        clickOn(item("switchAuthority"));
        QTRY_VERIFY_WITH_TIMEOUT(authorityNotice()->property("visible").toBool(), 5000);
        QCOMPARE(sim::callCount("IControlAuthority::setAuthority"), 0);
        QVERIFY(QMetaObject::invokeMethod(authorityNotice(), "close"));
        QTRY_VERIFY_WITH_TIMEOUT(!authorityNotice()->property("visible").toBool(), 5000);

        item("speedField")->setProperty("text", QStringLiteral("30"));
        clickOn(item("switchAuthority"));
        QTRY_COMPARE_WITH_TIMEOUT(sim::state().authority, 3, 5000);
        QCOMPARE(sim::state().remoteDefaultSpeed, 30);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 5000);
        sim::script("IControlAuthority::remoteDefaultSpeed").clear();
        setAuthority(0, 0);
    }

    // Step sizes outside 0.010 to 10.000, or no number at all, are refused by the proxy itself,
    // not only the keypad, and said; so is a step size the controller did not take.  The
    // refusal stands on the message bar and among the tips until steps are stored.
    void stepSizesAreRangeChecked_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("said");
        const QString range = QStringLiteral("步长须在0.010到10.000之间");
        QTest::newRow("in range") << QStringList{"0.010", "10.000", "5"} << true << true << QString();
        QTest::newRow("below") << QStringList{"0.005", "1", "1"} << false << false << range;
        QTest::newRow("above") << QStringList{"1", "10.5", "1"} << false << false << range;
        QTest::newRow("zero") << QStringList{"1", "1", "0"} << false << false << range;
        QTest::newRow("negative") << QStringList{"-1", "1", "1"} << false << false << range;
        QTest::newRow("emptied field") << QStringList{"1", "", "1"} << false << false << range;
        QTest::newRow("not taken") << QStringList{"1", "2", "3"} << true << false << QStringLiteral("步长未保存：控制器未接受");
    }
    void stepSizesAreRangeChecked()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, sent);
        QFETCH(bool, taken);
        QFETCH(QString, said);
        QObject *tips = ShellTest::find(QStringLiteral("globalTipPopup"));
        const int lifetime = tips->property("infoLifetimeMs").toInt();
        tips->setProperty("infoLifetimeMs", 600000);
        const auto restore = qScopeGuard([&] {
            tips->setProperty("infoLifetimeMs", lifetime);
            sim::script("IJogService::setStepSizes").clear();
        });
        if (sent && !taken)
            sim::script("IJogService::setStepSizes").failAlways();
        auto store = [](const QStringList &values) {
            bool done = false;
            QMetaObject::invokeMethod(contextObject("_motionControl"), "setMotionParam", Q_RETURN_ARG(bool, done),
                                      Q_ARG(QVariantList, QVariant(values).toList()));
            return done;
        };
        QCOMPARE(store(steps), taken);
        QCOMPARE(sim::callCount("IJogService::setStepSizes"), sent ? 1 : 0);
        if (said.isEmpty())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(ShellTest::barLines().value(ShellTest::barLines().size() - 1) == said, qPrintable(ShellTest::barLines().join(" | ")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(ShellTest::tipTexts().contains(said), qPrintable(ShellTest::tipTexts().join(" | ")), 10000);
        // Steps the controller takes end it.
        sim::script("IJogService::setStepSizes").clear();
        QVERIFY(store({"0.5", "0.5", "0.5"}));
        QTRY_VERIFY2_WITH_TIMEOUT(!ShellTest::barLines().contains(said), qPrintable(ShellTest::barLines().join(" | ")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(!ShellTest::tipTexts().contains(said), qPrintable(ShellTest::tipTexts().join(" | ")), 10000);
    }

    void modeSetterFailsWhenItsQueryFails()
    {
        sim::script("IControlService::deviceMode").failNext(1, sim::Refused);
        bool done = true;
        QVERIFY(QMetaObject::invokeMethod(contextObject("m_VPanel"), "setModeToAuto", Q_RETURN_ARG(bool, done)));
        QVERIFY(!done);
        QCOMPARE(sim::callCount("IControlService::setDeviceMode"), 0);
        sim::script("IControlService::deviceMode").clear();
    }
    // The mode key's manual low speed returns at once and asks on the hardware keys' worker,
    // one key after the other: a mode that cannot be read sets nothing; the next press, with
    // the mode readable, sets it.
    void manualLowFromTheKeysSetsNothingWhenItsQueryFails()
    {
        sim::update([](sim::State &s) { s.deviceMode = TarvixBusiness::DeviceMode_ManualHigh; });
        sim::flush();
        sim::clearCalls();
        sim::script("IControlService::deviceMode").failNext(1, sim::Refused);
        auto clear = qScopeGuard([] { sim::script("IControlService::deviceMode").clear(); });
        for (int press = 0; press < 2; ++press) {
            bool onItsWay = false;
            QVERIFY(QMetaObject::invokeMethod(contextObject("m_VPanel"), "setModeToManualLow",
                                              Q_RETURN_ARG(bool, onItsWay)));
            QVERIFY(onItsWay);
        }
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IControlService::setDeviceMode"), QStringList{"1"}, 10000);
        QCOMPARE(sim::callCount("IControlService::deviceMode"), 2);
        QCOMPARE(sim::state().deviceMode, int(TarvixBusiness::DeviceMode_ManualLow));
        for (const sim::Call &c : sim::calls())
            if (!c.signal && (c.name == "IControlService::deviceMode" || c.name == "IControlService::setDeviceMode"))
                QVERIFY2(c.thread != "gui", c.name.c_str());
    }

    // The unit key's press returns at once; the switch, or the refusal the operator reads,
    // comes from a worker.
    void unitKey_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("activated");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("third of three active: the first") << 3 << 2 << "\"ROB1\"" << "";
        QTest::newRow("first of two: the second") << 2 << 0 << "\"STN1\"" << "";
        QTest::newRow("one unit") << 1 << 0 << "" << "当前仅有一个机械单元，不允许该操作";
    }
    void unitKey()
    {
        QFETCH(int, count);
        QFETCH(int, active);
        QFETCH(QString, activated);
        QFETCH(QString, refusal);
        sim::update([=](sim::State &s) {
            const char *names[] = {"ROB1", "STN1", "STN2"};
            s.units.clear();
            for (int i = 0; i < count; ++i)
                s.units.push_back(unit(names[i], i == 0 ? 0 : 1, i == active));
            s.activeUnit = active;
        });
        sim::flush();
        QStringList tips;
        const QMetaObject::Connection tipped = connect(
            TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal, this,
            [&tips](TarvixLog::GlobalTip::TipType, std::string text) { tips << QString::fromStdString(text); });
        auto disconnectTips = qScopeGuard([&] { disconnect(tipped); });
        int got = 5;
        QVERIFY(QMetaObject::invokeMethod(contextObject("m_VPanel"), "switchActiveMechUnit", Q_RETURN_ARG(int, got)));
        QCOMPARE(got, 0);
        if (refusal.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(argsOf("IMechUnitService::activateUnit"), QStringList{activated}, 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(tips.contains(refusal), 10000);
            QCOMPARE(argsOf("IMechUnitService::activateUnit"), QStringList());
        }
        // The switch's answer back on the panel's thread (after the controller's call): the
        // next press is taken again.
        bool underWay = true;
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(contextObject("m_VPanel"), "unitSwitchUnderWay",
                                                           Q_RETURN_ARG(bool, underWay))
                                     && !underWay,
                                 10000);
        // The pages that follow the unit ask the list themselves; the key's own calls:
        for (const sim::Call &c : sim::calls())
            if (!c.signal
                && (c.name == "IMechUnitService::activateUnit" || c.name == "IControlService::cooperationSwitchingState"))
                QVERIFY2(c.thread != "gui", c.name.c_str());
    }

    void independentAxesInsideTheRecord()
    {
        sim::update([](sim::State &s) {
            s.units = {unit("ROB1", 0, true), unit("STN1", 1, false)};
            s.panel.robotLastJointIndependent = true;
            s.panel.unitAxes.resize(2);
            s.panel.unitAxes[1] = {sim::ExternalAxis{0, false, -1}, sim::ExternalAxis{1, true, -1},
                                   sim::ExternalAxis{9, true, -1}};   // beyond the record: skipped
            s.joints[5] = 12.5;
            s.joints[9] = -40.25;
            s.indAxisActive[9] = 1;
        });
        const QVariantList rows = mechUnit()->getIndAxleDatas();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toStringList(), (QStringList{"Robot", "J6", "否", "12.500"}));
        QCOMPARE(rows[1].toStringList(), (QStringList{"STN1", "轴2", "是", "-40.250"}));
        mechUnit()->executeIndAxleReset({1, 1});
        QTRY_COMPARE_WITH_TIMEOUT(int(sim::state().indAxisActive[9]), 0, 5000);
    }

    void authorityStopsARunningProgramFirst()
    {
        sim::update([](sim::State &s) {
            s.programRunning = true;
            s.debugMode = TarvixBusiness::Debug_Debugging;
            s.stopTimeMs = 350;
        });
        bool running = false;
        QVERIFY(QMetaObject::invokeMethod(contextObject("_authority"), "isRunning", Q_RETURN_ARG(bool, running)));
        QVERIFY(running);
        // Refused while the program runs.
        int result = 0;
        QVERIFY(QMetaObject::invokeMethod(contextObject("_authority"), "setCtrlAuthority", Q_RETURN_ARG(int, result),
                                          Q_ARG(int, 2), Q_ARG(int, 0)));
        QVERIFY(result != 0);
        QVERIFY(QMetaObject::invokeMethod(contextObject("_authority"), "stopRunningAndWait", Q_RETURN_ARG(int, result)));
        QCOMPARE(result, 0);
        QVERIFY(!sim::state().programRunning);
        QVERIFY(QMetaObject::invokeMethod(contextObject("_authority"), "setCtrlAuthority", Q_RETURN_ARG(int, result),
                                          Q_ARG(int, 2), Q_ARG(int, 0)));
        QCOMPARE(result, 0);
        QCOMPARE(sim::state().authority, 2);
    }

    // A switch of the control authority that does not go through says why, as the bar's
    // newest line and as a tip: the controller refused it, the running program's stop was
    // refused, or the robot did not stand within the wait.  Tapped again with the controller
    // taking everything, the switch goes through and neither the bar nor the tips hold the
    // refusal any more (the tips stay for minutes here: only the switch can take it away).
    void aRefusedSwitchGivesWayToTheSwitch_data()
    {
        QTest::addColumn<QString>("refusing");   // the controller call that refuses, if any
        QTest::addColumn<bool>("running");        // a program runs: the switch stops it first
        QTest::addColumn<QString>("failure");
        QTest::newRow("switch refused") << "IControlAuthority::setAuthority" << false
                                        << "控制权未切换：控制器未接受";
        QTest::newRow("stop refused") << "IDebuger::stopDebugRun" << true << "控制权未切换：停止运行失败";
        QTest::newRow("robot still moving at the limit") << "" << true << "等待停止运动超时";
    }
    void aRefusedSwitchGivesWayToTheSwitch()
    {
        QFETCH(QString, refusing);
        QFETCH(bool, running);
        QFETCH(QString, failure);
        QObject *tips = ShellTest::find(QStringLiteral("globalTipPopup"));
        const int lifetime = tips->property("infoLifetimeMs").toInt();
        tips->setProperty("infoLifetimeMs", 600000);
        auto *authority = qobject_cast<CtrlAuthorityProxy *>(contextObject("_authority"));
        QVERIFY(authority);
        QQuickItem *dialog = nullptr;
        const auto restore = qScopeGuard([&] {
            tips->setProperty("infoLifetimeMs", lifetime);
            if (!refusing.isEmpty())
                sim::script(refusing.toStdString()).clear();
            authority->setStopWaitLimits(60000, 100);
            if (dialog)
                dialog->setVisible(false);
            setAuthority(0, 0);
        });
        const bool stuck = refusing.isEmpty();
        // The wait for the robot to stand, shortened; a robot that stands only after it.
        authority->setStopWaitLimits(400, 20);
        auto runProgram = [&](int stopMs) {
            sim::update([stopMs](sim::State &s) {
                s.programRunning = true;
                s.debugMode = TarvixBusiness::Debug_Debugging;
                s.stopTimeMs = stopMs;
            });
        };
        auto newest = [] { return ShellTest::barLines().value(ShellTest::barLines().size() - 1); };
        auto switchToEthernet = [&] {
            if (!dialog || !dialog->isVisible()) {
                dialog = openAuthorityDialog();
                QVERIFY(dialog);
            }
            clickOn(item("authorityChoice1"));
            clickOn(item("switchAuthority"));
            if (!running)
                return;
            QQuickItem *question = item("stopQuestion");
            QTRY_VERIFY_WITH_TIMEOUT(ShellTest::shown(question), 5000);
            clickOn(ShellTest::itemIn(question, QStringLiteral("okButton")));
        };

        if (running)
            runProgram(stuck ? 5000 : 50);
        if (!stuck)
            sim::script(refusing.toStdString()).failAlways();
        switchToEthernet();
        QTRY_VERIFY2_WITH_TIMEOUT(newest().startsWith(failure), qPrintable(ShellTest::barLines().join(" | ")), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(anyStartsWith(ShellTest::tipTexts(), failure), qPrintable(ShellTest::tipTexts().join(" | ")), 10000);
        QCOMPARE(sim::state().authority, 0);
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("authority_refused_") + QString(QTest::currentDataTag()).replace(' ', '_')
                                          + QStringLiteral(".png")));

        if (!stuck)
            sim::script(refusing.toStdString()).clear();
        if (stuck)
            QTRY_VERIFY_WITH_TIMEOUT(moving() == 0, 20000);   // the robot stood at last
        if (running)
            runProgram(50);
        switchToEthernet();
        QTRY_COMPARE_WITH_TIMEOUT(sim::state().authority, 2, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(!anyStartsWith(ShellTest::barLines(), failure), qPrintable(ShellTest::barLines().join(" | ")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(!anyStartsWith(ShellTest::tipTexts(), failure), qPrintable(ShellTest::tipTexts().join(" | ")), 10000);
    }

    // The refused "robot running" check reaches the operator as a tip.
    void refusedCheckShowsATip()
    {
        QSignalSpy tips(TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal);
        sim::update([](sim::State &s) { s.programRunning = true; });
        QVERIFY(!TarvixBusiness::StatusChecks::getInstance().check(0x1000, true));
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 5000);
        QVERIFY(TarvixBusiness::StatusChecks::getInstance().check(0x210, true));
    }

    void userModeChangeSignals()
    {
        QueuedSignalSpy logins(g_pContext->getUser(), SIGNAL(sigLogin(int)));   // from the controller
        sim::update([](sim::State &s) { s.userMode = TarvixBusiness::UserMode_Administrator; });
        QTRY_COMPARE_WITH_TIMEOUT(logins.count(), 1, 5000);
        QCOMPARE(logins.at(0).at(0).toInt(), 3);
    }

    // The pendant's program keys press the panel's keys: start and its release in the
    // programming page stop the run it started.
    void programKeysDriveThePanel()
    {
        const int id = qmlTypeId("TPSingleton", 1, 0, "Singleton");
        QObject *singleton = g_pContext->GetQmlEngin()->singletonInstance<QObject *>(id);
        // The home page's name again for the next case, whatever this one finds.
        const auto home = qScopeGuard([singleton] { singleton->setProperty("curWindowName", QStringLiteral("首页")); });
        singleton->setProperty("curWindowName", singleton->property("editorWindowName"));
        sim::update([](sim::State &s) {
            s.enabled = true;
            s.debugMode = TarvixBusiness::Debug_Debugging;
        });
        sim::device::pressProgramKey(sim::device::ProgramKey::Start, 1);
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().programRunning, 5000);
        sim::device::pressProgramKey(sim::device::ProgramKey::Start, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().programRunning, 5000);
        QCOMPARE(sim::callCount("IDebuger::stopDebugRun"), 1);
        QQuickItem *panel = item("controlPanel");
        const bool shown = panel->isVisible();
        sim::device::pressProgramKey(sim::device::ProgramKey::ControlPanel);
        QTRY_COMPARE_WITH_TIMEOUT(panel->isVisible(), !shown, 5000);
    }

    // A wheel step reaches the deepest, topmost visible item that handles the wheel.
    void wheelReachesTopmostHandler()
    {
        QQmlComponent component(g_pContext->GetQmlEngin());
        component.setData("import QtQuick 2.14\n"
                          "Item { anchors.fill: parent; z: 3000000\n"
                          "  MouseArea { objectName: 'low'; anchors.fill: parent; property bool handleWheel: true;"
                          "    property int delta: 0; onWheel: delta = wheel.angleDelta.y }\n"
                          "  Item { anchors.fill: parent\n"
                          "    MouseArea { objectName: 'deep'; anchors.fill: parent; property bool handleWheel: true;"
                          "      property int delta: 0; onWheel: delta = wheel.angleDelta.y } }\n"
                          "  MouseArea { objectName: 'hidden'; anchors.fill: parent; visible: false;"
                          "    property bool handleWheel: true; property int delta: 0; onWheel: delta = wheel.angleDelta.y }\n"
                          "}", QUrl());
        std::unique_ptr<QQuickItem> probe(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(probe, qPrintable(component.errorString()));
        probe->setParentItem(rootWindow()->contentItem());
        sim::device::turnWheel(-1);
        QQuickItem *deep = ShellTest::itemIn(probe.get(), QStringLiteral("deep"));
        QTRY_COMPARE_WITH_TIMEOUT(deep->property("delta").toInt(), -120, 5000);
        QCOMPARE(ShellTest::itemIn(probe.get(), QStringLiteral("low"))->property("delta").toInt(), 0);
        QCOMPARE(ShellTest::itemIn(probe.get(), QStringLiteral("hidden"))->property("delta").toInt(), 0);
    }

    // Pictures of the panels for a person to look at (saved in the sandbox).
    PENDARA_REAL_SCREEN_ONLY void pictures()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        auto grab = [&](const QString &name) {
            QVERIFY(Operator::picture(rootWindow(), name + (isPC() ? "_pc" : "_pendant") + ".png"));
        };
        sim::update([](sim::State &s) {
            s.units = {unit("ROB1", 0, true), unit("STN1", 1, false)};
            s.cooperationOffered = true;
        });
        sim::flush();
        QQuickItem *panel = item("controlPanel");
        if (!panel->isVisible())
            QVERIFY(QMetaObject::invokeMethod(contextObject("_controlPanel"), "setVisible"));
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QMetaObject::invokeMethod(panel, "switchControlPanalPage", Q_ARG(QVariant, 0)));
        QTRY_VERIFY(item("motionControlPage") && item("motionControlPage")->isVisible());
        grab("motion_page");
        QVERIFY(QMetaObject::invokeMethod(panel, "switchControlPanalPage", Q_ARG(QVariant, 1)));
        QTRY_VERIFY(item("mechUnitPage") && item("mechUnitPage")->isVisible());
        grab("mech_unit_page");
        item("alignDialog")->setVisible(true);
        grab("align_dialog");
        item("alignDialog")->setVisible(false);
        QObject *indAxis = item("mechUnitPage")->findChild<QObject *>("indAxisDialog");
        sim::update([](sim::State &s) {
            s.panel.robotLastJointIndependent = true;
            s.panel.unitAxes.resize(2);
            s.panel.unitAxes[1] = {sim::ExternalAxis{0, true, -1}};
        });
        if (indAxis) {
            QMetaObject::invokeMethod(indAxis, "open");
            grab("independent_axes");
            QMetaObject::invokeMethod(indAxis, "close");
        }
        QVERIFY(QMetaObject::invokeMethod(panel, "close"));
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(openAuthorityDialog());
        grab("authority_dialog");
        // The remote I/O entry clicked: its speed field and radio choices; the line still
        // names the authority in force.
        item("ctrlAuthorityDialog")->setProperty("selected", 2);
        grab("authority_dialog_io");
        item("ctrlAuthorityDialog")->setVisible(false);
        sim::update([](sim::State &s) { s.funcSafetyPasswordNeeded = 1; });
        QMetaObject::invokeMethod(item("funcSafeGate"), "open");
        grab("funcsafe_dialog");
        QMetaObject::invokeMethod(item("funcSafeGate")->property("dialog").value<QObject *>(), "close");
        grab("window");
    }
};

PENDARA_CHOSEN_QTEST_MAIN(TestPanelProxies)
#include "tst_PanelProxies.moc"
