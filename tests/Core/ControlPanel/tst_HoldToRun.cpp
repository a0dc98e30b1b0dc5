// Hold-to-run controls of the motion panels with the real window, the real QML and the
// simulated controller: a jog key's release stops exactly what its press started whatever
// changed meanwhile, and every hold-to-run control (jog key, enabling key, program start and
// step, the hardware start key, back to zero, align) sends its stop on every road a press
// can end, also with the controller slow, refusing the stop, answering the press with false
// or lost mid-press.  No press, stop or emergency request is sent from the panel's thread;
// stops refused for a second end the enabling and raise the alarm box.  The simulator's
// record of missing stops stays empty throughout.

#include <ChosenFunctions.h>
#include <OperatorTap.h>
#include "PanelWindow.h"

#include "Proxy/ControlPanel/CMechUnit.h"
#include "Proxy/ControlPanel/LatestWish.h"
#include "Proxy/ControlPanel/VirtualPanelProxy.h"

#include <HoldToRunLine.h>

#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/PrintInfo.h>

#include <TarvixBusiness/Types.h>

#include <QElapsedTimer>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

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

    ShellTest::Shell m_shell;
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
    // Every hold-to-run control of the panels: its press area, what its press and its
    // release send, and what the controller holds while it is pressed.
    struct Control {
        const char *name;
        const char *hold;
        const char *start;
        const char *stop;
        const char *stopArgs;   // the stop among the calls of `stop`; empty: every call
        enum Holds { Moving, Enabled, ProgramRuns } holds;
    };
    static const Control &controlOf(const QString &name)
    {
        static const Control table[] = {
            {"jog", "jogHold_moveYPostive", "IJogService::jog", "IJogService::jog", ", 0$", Control::Moving},
            {"enable", "enableHold", "IControlService::setEnable", "IControlService::setEnable", "^0$", Control::Enabled},
            {"start", "startHold", "IDebuger::startDebugRun", "IDebuger::stopDebugRun", "", Control::ProgramRuns},
            {"step", "forwardHold", "IDebuger::step", "IDebuger::stopDebugRun", "", Control::ProgramRuns},
            // The pendant's hardware key, which the key panel takes (drawn or not).
            {"hardware start", "virtualPanel", "IDebuger::startDebugRun", "IDebuger::stopDebugRun", "", Control::ProgramRuns},
            {"backZero", "backZeroHold", "IJogService::backToZeroStart", "IJogService::backToZeroStop", "", Control::Moving},
            {"align", "alignHold", "IJogService::alignStart", "IJogService::alignEnd", "", Control::Moving},
        };
        for (const Control &c : table)
            if (name == QLatin1String(c.name))
                return c;
        qFatal("no hold-to-run control %s", qPrintable(name));
    }
    static QQuickItem *holdOf(const QString &control) { return item(controlOf(control).hold); }
    // Whether the control's move (or the enabling) is on at the controller.
    static bool controllerHolds(const QString &control)
    {
        switch (controlOf(control).holds) {
        case Control::Enabled: return sim::state().enabled;
        case Control::ProgramRuns: return sim::state().programRunning;
        case Control::Moving: break;
        }
        return moving() == 1;
    }
    static VirtualPanelProxy *panelProxy() { return qobject_cast<VirtualPanelProxy *>(contextObject("m_VPanel")); }
    static CMechUnit *mechUnit() { return qobject_cast<CMechUnit *>(contextObject("_mechUnit")); }
    // The program's one line of hold-to-run commands holds every stop still to be taken.
    static int pendingStops() { return HoldToRunLine::instance()->pendingStops(); }
    static const char *startName(const QString &control) { return controlOf(control).start; }
    static const char *stopName(const QString &control) { return controlOf(control).stop; }
    // Shows the control's page (the mechanical-unit page, the align dialog) and returns its
    // press area, laid out where the operator sees it.
    QQuickItem *showControl(const QString &control)
    {
        if (isProgramKey(control))
            singleton()->setProperty("curWindowName", singleton()->property("editorWindowName"));
        if (control == "backZero" || control == "align")
            openMechUnitPage();
        if (control == "align") {
            item("alignDialog")->setVisible(true);
            if (!QTest::qWaitFor([] { return item("alignHold")->isVisible(); }, 3000))
                return nullptr;
        }
        QQuickItem *hold = holdOf(control);
        if (control == "hardware start")
            return hold;   // pressed from the device thread, drawn or not
        if (!hold || !hold->isVisible() || !settleLayout())
            return nullptr;
        return hold;
    }
    // The texts of the pop-up tips raised while it lives.
    struct Tips {
        QStringList texts;
        QMetaObject::Connection connection;
        Tips()
        {
            connection = QObject::connect(TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal,
                                          [this](TarvixLog::GlobalTip::TipType, std::string text) {
                                              texts << QString::fromStdString(text);
                                          });
        }
        ~Tips() { QObject::disconnect(connection); }
        bool contain(const QString &part) const { return !texts.filter(part).isEmpty(); }
    };
    static QStringList stopCalls(const QString &control)
    {
        const Control &c = controlOf(control);
        const QStringList all = argsOf(c.stop);
        return *c.stopArgs ? all.filter(QRegularExpression(QString::fromLatin1(c.stopArgs))) : all;
    }

    // The window as the operator sees it, into the sandbox (on a real X server: xvfb-run).
    static void picture(const QString &name) { QVERIFY(Operator::picture(rootWindow(), name)); }
    static bool isProgramKey(const QString &control) { return controlOf(control).holds == Control::ProgramRuns; }
    // Whether this layout draws the control: the virtual key panel (jog, enabling, program
    // start and step, emergency stop) is the PC layout's; its rows exist in the PC run only.
    static bool drawnHere(const QString &control)
    {
        static const QStringList virtualPanel{"jog", "enable", "start", "step", "emergency"};
        return isPC() || !virtualPanel.contains(control);
    }
    // The hardware start key comes from the pendant's device thread; the others are touched.
    static void pressControl(const QString &control, QQuickItem *hold)
    {
        if (control == "hardware start")
            sim::device::pressProgramKey(sim::device::ProgramKey::Start, 1);
        else
            pressOn(hold);
    }
    static void releaseControl(const QString &control, QQuickItem *hold)
    {
        if (control == "hardware start")
            sim::device::pressProgramKey(sim::device::ProgramKey::Start, 0);
        else
            releaseOn(hold);
    }
    // The calls of these operations that were made on the GUI thread, from the call `from`
    // of the simulator's record up to (not including) `to` (-1: its end).
    // The starts the controller received for a control (a jog's start is its ", 1" call).
    static int startCalls(const QString &control)
    {
        return control == "jog" ? argsOf("IJogService::jog").filter(QRegularExpression(", 1$")).size()
                                : argsOf(startName(control)).size();
    }
    static QStringList guiThreadCalls(std::initializer_list<const char *> names, int from = 0, int to = -1)
    {
        QStringList out;
        const std::vector<sim::Call> all = sim::calls();
        const std::size_t end = to < 0 ? all.size() : std::min(all.size(), std::size_t(to));
        for (std::size_t i = std::size_t(from); i < end; ++i)
            for (const char *name : names)
                if (!all[i].signal && all[i].name == name && all[i].thread == "gui")
                    out << QString::fromStdString(all[i].name + "(" + all[i].args + ")");
        return out;
    }
    // The calls from `from` on whose "name(args)" matches `pattern`: their number, and the
    // place of the first in the record (its end when none).
    static int callsMatching(int from, const QString &pattern)
    {
        const QRegularExpression re(pattern);
        const std::vector<sim::Call> all = sim::calls();
        int n = 0;
        for (std::size_t i = std::size_t(from); i < all.size(); ++i)
            if (!all[i].signal && re.match(QString::fromStdString(all[i].name + "(" + all[i].args + ")")).hasMatch())
                ++n;
        return n;
    }
    static int firstMatching(int from, const QString &pattern)
    {
        const QRegularExpression re(pattern);
        const std::vector<sim::Call> all = sim::calls();
        for (std::size_t i = std::size_t(from); i < all.size(); ++i)
            if (!all[i].signal && re.match(QString::fromStdString(all[i].name + "(" + all[i].args + ")")).hasMatch())
                return int(i);
        return int(all.size());
    }
    // The controller answers the named queries off the panel's thread only while that thread
    // is free: each call waits until the panel's timer has ticked after it came, so a handler
    // that waited for one on a worker would hold the panel for good.  A guard answers a call
    // made on the panel's thread itself at once (the record shows it), and lets every call go
    // once the panel has not ticked for 20 s and says so.  `closed` holds the calls until
    // open(): what must not wait behind a query comes through regardless.  The waiting texts
    // shown are kept too (a handler that waits in an event loop of its own shows one).
    struct PanelFreeGate {
        std::vector<std::string> names;
        int from = 0;                  // the record's length when the gate closed
        std::map<std::string, int> seen, passed, passedOnPanel;   // passedOnPanel: the guard's
        std::atomic<bool> closed{false};
        QTimer tick;
        std::atomic<qint64> lastTick{0};
        std::atomic<bool> done{false}, stuck{false};
        QElapsedTimer clock;
        std::thread guard;
        QStringList waits;
        PanelFreeGate(const std::vector<std::string> &queries, bool closedAtFirst) : names(queries), closed(closedAtFirst)
        {
            clock.start();
            from = int(sim::calls().size());
            for (const std::string &q : names)
                sim::script(q).block();
            tick.setInterval(10);
            QObject::connect(&tick, &QTimer::timeout, &tick, [this] { onTick(); });
            tick.start();
            QObject::connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::waitingInfoSignal, &tick,
                             [this](std::string text) {
                                 if (!text.empty())
                                     waits << QString::fromStdString(text);
                             });
            guard = std::thread([this] {
                while (!done) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    for (const auto &n : counted(true))
                        for (int &p = passedOnPanel[n.first]; p < n.second; ++p)
                            sim::script(n.first).releaseOne();
                    if (clock.elapsed() - lastTick > 20000) {
                        stuck = true;
                        for (const std::string &q : names)
                            sim::script(q).release();
                        return;
                    }
                }
            });
        }
        ~PanelFreeGate()
        {
            done = true;
            guard.join();
            for (const std::string &q : names)
                sim::script(q).release();
        }
        void open() { closed = false; }
        // The gated calls made since the gate closed, by name: those of the panel's thread or
        // the others'.
        std::map<std::string, int> counted(bool onPanel) const
        {
            std::map<std::string, int> n;
            const std::vector<sim::Call> all = sim::calls();
            for (std::size_t i = std::size_t(from); i < all.size(); ++i)
                if (!all[i].signal && (all[i].thread == "gui") == onPanel
                    && std::find(names.begin(), names.end(), all[i].name) != names.end())
                    ++n[all[i].name];
            return n;
        }
        // A call counted at the tick before is let through now: it was held while the panel ran.
        void onTick()
        {
            lastTick = clock.elapsed();
            if (!closed)
                for (const auto &n : seen)
                    for (int &p = passed[n.first]; p < n.second; ++p)
                        sim::script(n.first).releaseOne();
            seen = counted(false);
        }
    };

    // The position in the simulator's record of calls: what comes after it reached the
    // controller later.
    static int callMark() { return int(sim::calls().size()); }
    // The calls of `name` with these arguments recorded from `from` on.
    static int callsFrom(int from, const char *name, const QString &args = QString())
    {
        const std::vector<sim::Call> all = sim::calls();
        int n = 0;
        for (std::size_t i = std::size_t(from); i < all.size(); ++i)
            if (!all[i].signal && all[i].name == name && (args.isNull() || QString::fromStdString(all[i].args) == args))
                ++n;
        return n;
    }
    static QTouchDevice *touchScreen()
    {
        static QTouchDevice *touch = QTest::createTouchDevice();
        return touch;
    }
    static void touchPress(QQuickItem *it, int id = 0)
    {
        QTest::touchEvent(rootWindow(), touchScreen()).press(id, centreOf(it), rootWindow());
    }
    static void touchRelease(QQuickItem *it, int id = 0)
    {
        QTest::touchEvent(rootWindow(), touchScreen()).release(id, centreOf(it), rootWindow());
    }
    static QString alarmText() { return item("holdToRunAlarmBox")->property("content1").toString(); }
    // What the operator reads in the message bar, one line per entry.
    static QString barText()
    {
        QVariant text;
        QMetaObject::invokeMethod(item("printInfoBar"), "plainText", Q_RETURN_ARG(QVariant, text));
        return text.toString();
    }
    // A call of `name` from the record's place `from` on, made by the line of hold-to-run
    // commands: a press's question under way.
    static bool askedOnTheLine(int from, const QByteArray &name)
    {
        const std::vector<sim::Call> all = sim::calls();
        for (std::size_t i = std::size_t(from); i < all.size(); ++i)
            if (!all[i].signal && all[i].name == name.constData() && all[i].thread == "hold-to-run")
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startWindow(m_shell));
        m_other.resize(40, 40);
        rootWindow()->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(rootWindow()->isActive(), 5000);
    }
    void cleanupTestCase() { m_shell.stop(); }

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
        // The start picture back whatever the row did or where it failed.
        singleton()->setProperty("curWindowName", QStringLiteral("首页"));
        m_other.hide();
        if (QQuickItem *dialog = item("alignDialog"))
            dialog->setVisible(false);
        if (item("holdToRunAlarmBox")->isVisible())
            QVERIFY(QMetaObject::invokeMethod(item("holdToRunAlarmBox"), "close"));
        for (const char *name : {"IJogService::jog", "IDebuger::stopDebugRun", "IDebuger::startDebugRun", "IDebuger::step",
                                 "IJogService::backToZeroStop", "IJogService::alignEnd", "IControlService::setEnable",
                                 "IControlService::setEmergencyStop"})
            sim::script(name).clear();
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 30000);
        // The enabling's and the emergency stop's requests settle too (a safe value is sent
        // once more after a request the other way).
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
        QVERIFY2(violations().isEmpty(), qPrintable(violations().join("; ")));
        if (rootWindow()->isVisible() && !rootWindow()->isActive()) {
            rootWindow()->requestActivate();
            QTRY_VERIFY_WITH_TIMEOUT(rootWindow()->isActive(), 5000);
        }
    }

    // First of all, while the control panel has never been open: the header's unit area
    // opens it on the mechanical-unit page, not on the page it would show by default.
    void mechUnitPageChosenOnFirstOpening()
    {
        QQuickItem *panel = item("controlPanel");
        QVERIFY(panel && !panel->isVisible());
        QQuickItem *area = item("headerBody");
        QVERIFY(area && area->isVisible());
        QVERIFY(settleLayout());
        clickOn(area);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
        QCOMPARE(panel->property("currSubPage").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(item("backZeroHold") && item("backZeroHold")->isVisible(), 5000);
        QVERIFY(settleLayout());
        picture(QStringLiteral("first-mech-unit-page.png"));
        QVERIFY(QMetaObject::invokeMethod(panel, "close"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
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
    PENDARA_PC_LAYOUT_ONLY void jogReleaseStopsWhatPressStarted()
    {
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
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IJogService::jog"), QStringList{started}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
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
        QVERIFY(!key->property("held").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IJogService::jog"),
                                  (QStringList{started, QStringLiteral("%1, %2, 0").arg(axis).arg(dir)}), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
    }

    // A second press of a held key, from another pointer, sends nothing new.
    PENDARA_PC_LAYOUT_ONLY void heldKeyIsNotPressedTwice()
    {
        auto *panel = contextObject("m_VPanel");
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, true)));
        // Gone out (a press let go before its start went out sends nothing at all).
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IJogService::jog").size(), 1, 5000);
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, false)));
        QVERIFY(QMetaObject::invokeMethod(panel, "moveXPostive", Q_ARG(bool, false)));
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 5000);
        QCOMPARE(argsOf("IJogService::jog"), (QStringList{"1, 0, 1", "1, 0, 0"}));
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
    }

    // ---- the controller slow, refusing, answering false, or lost mid-press -------------------

    // The enabling key's press never waits for the controller, so every release is seen:
    // after a run of quick clicks the enabling is off, and a held press does enable.
    void quickClicksOnTheEnablingKeyLeaveItOff_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::addColumn<int>("holdMs");
        QTest::newRow("normal controller, clicks") << 0 << 0;
        QTest::newRow("300 ms controller, clicks") << 300 << 0;
        QTest::newRow("300 ms controller, 100 ms holds") << 300 << 100;
        QTest::newRow("300 ms controller, 200 ms holds") << 300 << 200;
        QTest::newRow("400 ms controller, clicks") << 400 << 0;
        QTest::newRow("400 ms controller, 150 ms holds") << 400 << 150;
    }
    PENDARA_PC_LAYOUT_ONLY void quickClicksOnTheEnablingKeyLeaveItOff()
    {
        QFETCH(int, answerMs);
        QFETCH(int, holdMs);
        sim::update([](sim::State &s) { s.enabled = false; });
        sim::flush();
        // The last row's enabling's end may still be sent once more (after its "on").
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
        if (answerMs)
            sim::script("IControlService::setEnable").delay(answerMs);
        QQuickItem *key = item("enableHold");
        QVERIFY(settleLayout());
        sim::clearCalls();

        // Clicks in a row, faster than the controller answers: each release ends its press.
        for (int i = 0; i < 8; ++i) {
            pressOn(key);
            QVERIFY(key->property("held").toBool());
            if (holdMs)
                QTest::qWait(holdMs);   // the operator's hold
            releaseOn(key);
            QVERIFY2(!key->property("held").toBool(), "the release reached the key");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
        QVERIFY(!sim::state().enabled);
        // Each press went out (the release may reach the controller first: it never waits).
        QVERIFY(argsOf("IControlService::setEnable").contains(QStringLiteral("1")));
        QCOMPARE(argsOf("IControlService::setEnable").last(), QStringLiteral("0"));

        // One click at a time, each waited for: off after every release.
        for (int i = 0; i < 3; ++i) {
            pressOn(key);
            releaseOn(key);
            QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
            QVERIFY(!sim::state().enabled);
        }

        // A press held until the controller answered enables, and its release disables.
        pressOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().enabled, 30000);
        releaseOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().enabled, 30000);
        sim::script("IControlService::setEnable").clear();
    }

    // Each tap on the emergency stop acts on what the key shows, the controller answering
    // slowly or not: a release the controller refused leaves the key engaged, and the next
    // tap releases.
    void everyEmergencyTapCounts_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::addColumn<int>("refusedTap");   // the tap whose request is refused; -1: none
        QTest::addColumn<QString>("states");   // the emergency stop after each tap
        QTest::newRow("normal controller") << 0 << -1 << "1010";
        QTest::newRow("300 ms controller") << 300 << -1 << "1010";
        QTest::newRow("a refused release, then one tap releases") << 0 << 1 << "110";
    }
    PENDARA_PC_LAYOUT_ONLY void everyEmergencyTapCounts()
    {
        QFETCH(int, answerMs);
        QFETCH(int, refusedTap);
        QFETCH(QString, states);
        if (answerMs)
            sim::script("IControlService::setEmergencyStop").delay(answerMs);
        QQuickItem *key = item("emergencyArea");
        QVERIFY(settleLayout());
        QStringList sent;
        bool shown = false;
        for (int tap = 0; tap < states.size(); ++tap) {
            const bool on = states[tap] == QLatin1Char('1');
            Tips tips;
            if (tap == refusedTap)
                sim::script("IControlService::setEmergencyStop").failNext(1);
            sent << (shown ? QStringLiteral("0") : QStringLiteral("1"));
            clickOn(key);
            QVERIFY(!key->property("pressed").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
            if (tap == refusedTap)
                QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("Setting emergency failed")), 5000);
            QCOMPARE(sim::state().emergencyStop, on);
            QTRY_COMPARE_WITH_TIMEOUT(item("virtualPanel")->property("emergencyOn").toBool(), on, 5000);
            shown = on;
        }
        QCOMPARE(argsOf("IControlService::setEmergencyStop"), sent);
        sim::script("IControlService::setEmergencyStop").clear();
    }

    // The controller answers badly, the stop is never lost: a refused stop is shown to the
    // operator and sent again until taken; a press the controller carried out but answered
    // with false gets its stop all the same; a program key's release whose release mode
    // cannot be read at first asks again and stops.
    void aFaultyAnswerNeverLosesTheStop_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("fault");
        for (const char *control : {"jog", "backZero", "align", "start", "step", "hardware start"}) {
            if (!drawnHere(control))
                continue;
            for (const char *fault : {"stop refused", "press answered false"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(control, fault))) << QString(control) << QString(fault);
            if (isProgramKey(control))
                QTest::newRow(qPrintable(QStringLiteral("%1, release mode unread").arg(control)))
                    << QString(control) << QStringLiteral("release mode unread");
        }
    }
    void aFaultyAnswerNeverLosesTheStop()
    {
        QFETCH(QString, control);
        QFETCH(QString, fault);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        sim::clearCalls();
        const bool stopRefused = fault == "stop refused";
        const bool answeredFalse = fault == "press answered false";
        const bool modeUnread = fault == "release mode unread";
        if (answeredFalse)
            sim::script(startName(control)).failNext(1).writeOutOnFailure();
        const bool program = isProgramKey(control);
        // The joint each control moves first: J2 for the key, J1 back to zero, J6 to align.
        const int joint = control == "jog" ? 1 : control == "backZero" ? 0 : 5;
        const double before = sim::state().joints[joint];
        Tips tips;
        pressControl(control, hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        if (!program)
            QTRY_VERIFY_WITH_TIMEOUT(sim::state().joints[joint] != before, 5000);
        if (answeredFalse) {
            // Carried out and answered false: the operator reads what happened.
            QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("松开按键")), 5000);
            QVERIFY2(!tips.contain(QStringLiteral("控制器拒绝")), qPrintable(tips.texts.join("; ")));
        }

        if (stopRefused)
            sim::script(stopName(control)).failNext(3);
        if (modeUnread)
            sim::script("IDebuger::startReleaseMode").failNext(3);
        releaseControl(control, hold);
        QVERIFY(!hold->property("held").toBool());
        // The hardware key's release comes from the device's thread, in its own time.
        QTRY_VERIFY_WITH_TIMEOUT(!stopCalls(control).isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        // Refused three times, the fourth taken; or taken at once.
        QCOMPARE(stopCalls(control).size(), stopRefused ? 4 : 1);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        if (stopRefused || modeUnread)
            QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("停止未被控制器接受")), 5000);
        if (modeUnread)
            QCOMPARE(argsOf("IDebuger::startReleaseMode").size(), 4);
        // Every press and stop went out from the line's worker, none from the panel's thread.
        QCOMPARE(guiThreadCalls({startName(control), stopName(control)}), QStringList());
        sim::script(startName(control)).clear();
        sim::script(stopName(control)).clear();
        sim::script("IDebuger::startReleaseMode").clear();
        if (control == "align")
            item("alignDialog")->setVisible(false);
    }

    // The link drops while a key is held: the controller stops the motion at once, the
    // panel ends the press, and the stop the controller could not hear goes out on return.
    void aLinkLostWhileHeldEndsThePress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("releaseWhileDown");
        for (const char *control : {"jog", "enable", "backZero", "align", "start", "hardware start"}) {
            if (!drawnHere(control))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, released while down").arg(control))) << QString(control) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, released after return").arg(control))) << QString(control) << false;
        }
    }
    void aLinkLostWhileHeldEndsThePress()
    {
        QFETCH(QString, control);
        QFETCH(bool, releaseWhileDown);
        constexpr int kWatchdogMs = 600;
        sim::update([](sim::State &s) { s.holdToRunWatchdogMs = kWatchdogMs; });
        if (control == "enable")
            sim::update([](sim::State &s) { s.enabled = false; });
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        sim::clearCalls();
        Tips tips;
        pressControl(control, hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);

        sim::link::drop();
        if (control != "enable") {
            QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);   // the controller's watchdog
            // One copy of the state: two calls would give the range's ends in two copies.
            const sim::State standing = sim::state();
            const QVector<double> stood(standing.joints, standing.joints + 6);
            QTest::qWait(300);
            for (int j = 0; j < 6; ++j)
                QCOMPARE(sim::state().joints[j], stood[j]);
        }
        if (releaseWhileDown)
            releaseControl(control, hold);
        QTest::qWait(kWatchdogMs + 200);   // down past the watchdog: no stop can come yet
        // The enabling's release cannot reach the controller: no refusal is told, no alarm
        // raised, however long the link stays down.
        if (control == "enable")
            QTest::qWait(LatestWish::kEscalateMs);
        QVERIFY(!item("holdToRunAlarmBox")->isVisible());
        QVERIFY2(!tips.contain(QStringLiteral("控制器未接受")), qPrintable(tips.texts.join("; ")));
        sim::link::restore();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        if (!releaseWhileDown)
            releaseControl(control, hold);
        QVERIFY(!hold->property("held").toBool());
        // With the link up past the watchdog time no press is left without its stop.
        QTest::qWait(kWatchdogMs + 300);
        QVERIFY2(violations().isEmpty(), qPrintable(violations().join("; ")));
        QVERIFY(!controllerHolds(control));
        if (control == "align")
            item("alignDialog")->setVisible(false);
    }

    // The controller takes its time over a stop, or never answers it: the release returns at
    // once, the key's next press waits in turn behind the stop, and an emergency tap reaches
    // the controller while the stop is still under way.
    void aSlowStopNeverHoldsThePanel_data()
    {
        QTest::addColumn<QString>("control");
        for (const char *control : {"jog", "backZero", "start"})
            QTest::newRow(control) << QString(control);
    }
    PENDARA_PC_LAYOUT_ONLY void aSlowStopNeverHoldsThePanel()
    {
        QFETCH(QString, control);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        QQuickItem *emergency = item("emergencyArea");
        sim::clearCalls();
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        const int stopsBefore = stopCalls(control).size();

        // The stop is held at the controller until the case lets it go.
        sim::script(stopName(control)).block();
        releaseOn(hold);
        QVERIFY(!hold->property("held").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(stopCalls(control).size(), stopsBefore + 1, 5000);
        QVERIFY(settleLayout());   // the panel draws frames meanwhile
        clickOn(emergency);
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().emergencyStop, 5000);
        QCOMPARE(argsOf("IControlService::setEmergencyStop"), QStringList{"1"});
        QCOMPARE(stopCalls(control).size(), stopsBefore + 1);   // still under way
        QCOMPARE(guiThreadCalls({"IControlService::setEmergencyStop", startName(control), stopName(control)}),
                 QStringList());

        sim::script(stopName(control)).release();
        sim::script(stopName(control)).clear();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        clickOn(emergency);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
    }

    // The controller refuses a stop (or the enabling's release, the emergency stop) for more
    // than a second: the enabling is ended, the alarm box tells the operator in words to
    // press the emergency stop, and the request goes on being sent until it is taken.
    void aStopRefusedForASecondEndsTheEnabling_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("refused");
        const char *rows[][3] = {{"jog stop", "jog", "IJogService::jog"},
                                 {"back to zero stop", "backZero", "IJogService::backToZeroStop"},
                                 {"program stop", "start", "IDebuger::stopDebugRun"},
                                 {"enabling release", "enable", "IControlService::setEnable"},
                                 {"emergency engage", "emergency", "IControlService::setEmergencyStop"}};
        for (const auto &row : rows)
            if (drawnHere(row[1]))
                QTest::newRow(row[0]) << QString(row[1]) << QString(row[2]);
    }
    void aStopRefusedForASecondEndsTheEnabling()
    {
        QFETCH(QString, control);
        QFETCH(QString, refused);
        QQuickItem *alarm = item("holdToRunAlarmBox");
        QVERIFY(alarm && !alarm->isVisible());
        if (control == "enable")
            sim::update([](sim::State &s) { s.enabled = false; });
        QQuickItem *hold = control == "emergency" ? item("emergencyArea") : showControl(control);
        QVERIFY(hold);
        Tips tips;
        if (control == "emergency") {
            sim::script(qPrintable(refused)).failAlways();
            clickOn(hold);
        } else {
            pressOn(hold);
            QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
            sim::script(qPrintable(refused)).failAlways();
            releaseOn(hold);
        }
        QTRY_VERIFY_WITH_TIMEOUT(alarm->isVisible(), 30000);
        QVERIFY(settleLayout());
        picture(QStringLiteral("alarm-%1.png").arg(control));
        const QString text = alarm->property("content1").toString();
        QVERIFY2(text.contains(QStringLiteral("急停")) && text.contains(QStringLiteral("可能仍在运动")), qPrintable(text));
        // The enabling is asked off (refused too, in its own row); words, no answer codes.
        QTRY_VERIFY_WITH_TIMEOUT(argsOf("IControlService::setEnable").contains("0"), 5000);
        if (control != "enable")
            QTRY_VERIFY_WITH_TIMEOUT(!sim::state().enabled, 5000);
        QVERIFY2(tips.texts.filter(QRegularExpression(QStringLiteral("-?\\d{3,}"))).isEmpty(), qPrintable(tips.texts.join("; ")));
        const int sent = argsOf(qPrintable(refused)).size();
        QTRY_VERIFY_WITH_TIMEOUT(argsOf(qPrintable(refused)).size() > sent + 2, 10000);   // still sent again
        // Nothing moves with only the enabling's end refused: the pendant requests no
        // emergency stop by itself (the box asks the operator).
        if (control == "enable")
            QVERIFY2(argsOf("IControlService::setEmergencyStop").isEmpty(), "the pendant requested the emergency stop");

        sim::script(qPrintable(refused)).clear();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
        if (control == "emergency") {
            QTRY_VERIFY_WITH_TIMEOUT(sim::state().emergencyStop, 5000);
            clickOn(hold);
            QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        }
        QVERIFY(QMetaObject::invokeMethod(alarm, "close"));
        QTRY_VERIFY_WITH_TIMEOUT(!alarm->isVisible(), 5000);
    }

    // Two keys send the same axis code (J4+ in joints, J6+/RX+ in world): the second press
    // never overlaps the first's motion or its late stop.
    void keysSharingAnAxisNeverOverlap_data()
    {
        QTest::addColumn<bool>("firstReleased");
        QTest::newRow("first released, its stop refused") << true;
        QTest::newRow("first still held") << false;
    }
    PENDARA_PC_LAYOUT_ONLY void keysSharingAnAxisNeverOverlap()
    {
        QFETCH(bool, firstReleased);
        sim::update([](sim::State &s) { s.robotType = 6; s.jogCoordinate = TarvixBusiness::Coord_Joint; });
        sim::flush();
        QQuickItem *j4 = item("jogHold_moveAPostive");
        QQuickItem *rx = item("jogHold_moveCPostive");
        QVERIFY(settleLayout());
        static QTouchDevice *touch = QTest::createTouchDevice();
        sim::clearCalls();
        Tips tips;
        // Whatever fails on the way, no finger stays on the panel for the rows after this one.
        bool j4Down = false, rxDown = false;
        auto liftFingers = qScopeGuard([&] {
            if (j4Down)
                QTest::touchEvent(rootWindow(), touch).release(0, centreOf(j4), rootWindow());
            if (rxDown)
                QTest::touchEvent(rootWindow(), touch).release(1, centreOf(rx), rootWindow());
        });
        QTest::touchEvent(rootWindow(), touch).press(0, centreOf(j4), rootWindow());
        j4Down = true;
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
        // In the world frame RX+ drives axis 4 as well; J4+ keeps the axis code read at its start.
        sim::update([](sim::State &s) { s.jogCoordinate = TarvixBusiness::Coord_World; });
        sim::flush();
        // Axis 4 too: refused, and the operator reads why.  With the first key let go, the
        // second finger comes right behind the release, well inside the second after which
        // a stop not taken escalates, however slowly this machine runs the test's own steps.
        if (firstReleased) {
            sim::script("IJogService::jog").failAlways();
            QTest::touchEvent(rootWindow(), touch).release(0, centreOf(j4), rootWindow());
            j4Down = false;
            QTest::touchEvent(rootWindow(), touch).press(1, centreOf(rx), rootWindow());
            rxDown = true;
            QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("停止未被控制器接受")), 5000);
        } else {
            QTest::touchEvent(rootWindow(), touch).stationary(0).press(1, centreOf(rx), rootWindow());
            rxDown = true;
        }
        QTRY_VERIFY_WITH_TIMEOUT(tips.contain(firstReleased ? QStringLiteral("仍未接受上一次的停止")
                                                            : QStringLiteral("另一个按键正在驱动同一个轴")), 5000);
        QCOMPARE(argsOf("IJogService::jog").filter(QStringLiteral("4, 0, 1")).size(), 1);
        if (firstReleased) {
            QTest::touchEvent(rootWindow(), touch).release(1, centreOf(rx), rootWindow());
            rxDown = false;
            sim::script("IJogService::jog").clear();
        } else {
            QTest::touchEvent(rootWindow(), touch).stationary(0).release(1, centreOf(rx), rootWindow());
            rxDown = false;
            QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);   // J4+ moves on
            QTest::touchEvent(rootWindow(), touch).release(0, centreOf(j4), rootWindow());
            j4Down = false;
        }
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        // The axis is free again: RX+ moves and stops as any key.
        // A loaded machine may have taken a second over it: the alarm's safe step ended the
        // enabling, which the operator presses again.
        if (item("holdToRunAlarmBox")->isVisible())
            QVERIFY(QMetaObject::invokeMethod(item("holdToRunAlarmBox"), "close"));
        sim::update([](sim::State &s) { s.enabled = true; });
        sim::flush();
        sim::clearCalls();
        QTest::touchEvent(rootWindow(), touch).press(1, centreOf(rx), rootWindow());
        rxDown = true;
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
        QTest::touchEvent(rootWindow(), touch).release(1, centreOf(rx), rootWindow());
        rxDown = false;
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IJogService::jog"), (QStringList{"4, 0, 1", "4, 0, 0"}), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
    }

    // Two fingers: the enabling key and a jog key held at once, each by its own touch point,
    // let go in either order.  A jog press the controller refuses says why.
    PENDARA_PC_LAYOUT_ONLY void enablingAndJogHeldWithTwoFingers()
    {
        sim::update([](sim::State &s) { s.enabled = false; s.motionNeedsEnable = true; });
        sim::flush();
        QQuickItem *enable = item("enableHold");
        QQuickItem *jog = item("jogHold_moveYPostive");
        QVERIFY(settleLayout());
        static QTouchDevice *touch = QTest::createTouchDevice();
        Tips tips;

        // Without the enabling the jog press is refused, and the operator is told why.
        QTest::touchEvent(rootWindow(), touch).press(1, centreOf(jog), rootWindow());
        QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("未使能")), 5000);
        QCOMPARE(moving(), 0);
        QTest::touchEvent(rootWindow(), touch).release(1, centreOf(jog), rootWindow());
        QTRY_COMPARE_WITH_TIMEOUT(stopCalls("jog").size(), 1, 5000);   // a stop too many is safe

        QTest::touchEvent(rootWindow(), touch).press(0, centreOf(enable), rootWindow());
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().enabled, 5000);
        QTest::touchEvent(rootWindow(), touch).stationary(0).press(1, centreOf(jog), rootWindow());
        QVERIFY(enable->property("held").toBool());
        QVERIFY(jog->property("held").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
        QTest::touchEvent(rootWindow(), touch).stationary(0).release(1, centreOf(jog), rootWindow());
        QTRY_COMPARE_WITH_TIMEOUT(stopCalls("jog").size(), 2, 5000);
        QVERIFY(!jog->property("held").toBool());
        QVERIFY(enable->property("held").toBool());
        QTest::touchEvent(rootWindow(), touch).release(0, centreOf(enable), rootWindow());
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().enabled, 5000);
        QVERIFY(!enable->property("held").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);

        // The enabling let go while the jog key is held: the controller stops the robot, the
        // key's own release still sends its stop.
        QTest::touchEvent(rootWindow(), touch).press(0, centreOf(enable), rootWindow());
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().enabled, 5000);
        QTest::touchEvent(rootWindow(), touch).stationary(0).press(1, centreOf(jog), rootWindow());
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
        QTest::touchEvent(rootWindow(), touch).release(0, centreOf(enable), rootWindow()).stationary(1);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().enabled, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        QVERIFY(jog->property("held").toBool());
        QCOMPARE(stopCalls("jog").size(), 2);
        QTest::touchEvent(rootWindow(), touch).release(1, centreOf(jog), rootWindow());
        QTRY_COMPARE_WITH_TIMEOUT(stopCalls("jog").size(), 3, 5000);
        QVERIFY(!jog->property("held").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 5000);
    }

    // ---- the controller slow or silent: the clock runs from the release ----------------------

    // The start and step keys return from their press at once: their release is seen while
    // the controller takes its time over the start, and stops the run.  A start queued
    // behind a slow stop and let go before it went out is never sent.
    void aStartKeyNeverLosesItsRelease_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("behindAStop");
        if (drawnHere("start")) {
            QTest::newRow("start, the start answered in 1.5 s") << "start" << false;
            QTest::newRow("step, the step answered in 1.5 s") << "step" << false;
        }
        QTest::newRow("hardware start, the start answered in 1.5 s") << "hardware start" << false;
        if (drawnHere("start"))
            QTest::newRow("start by touch, behind a jog stop of 2.5 s") << "start" << true;
    }
    void aStartKeyNeverLosesItsRelease()
    {
        QFETCH(QString, control);
        QFETCH(bool, behindAStop);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        Tips tips;
        if (behindAStop) {
            QQuickItem *jog = item("jogHold_moveXPostive");
            touchPress(jog);
            QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
            sim::script("IJogService::jog").delay(2500);
            touchRelease(jog);
            QTRY_COMPARE_WITH_TIMEOUT(argsOf("IJogService::jog").size(), 2, 5000);   // the stop under way
            touchPress(hold);
            QVERIFY(hold->property("held").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("等待发送")), 5000);   // the operator sees it wait
            QTest::qWait(200);   // the operator's hold
            touchRelease(hold);
            QVERIFY2(!hold->property("held").toBool(), "the release reached the key");
            QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 20000);
            // Let go before it went out: neither the start nor a stop of it was sent.
            QCOMPARE(argsOf(startName(control)), QStringList());
            QCOMPARE(stopCalls(control), QStringList());
            QVERIFY(!sim::state().programRunning);
            return;
        }
        sim::script(startName(control)).delay(1500);
        pressControl(control, hold);
        QTRY_COMPARE_WITH_TIMEOUT(argsOf(startName(control)).size(), 1, 5000);
        QTest::qWait(200);   // the operator's hold, while the controller still works on the start
        releaseControl(control, hold);
        const int released = callMark();
        // Seen at once (the hardware key's release comes from the device thread).
        QTRY_VERIFY_WITH_TIMEOUT(!hold->property("held").toBool(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(callsFrom(released, stopName(control)) >= 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().programRunning, 5000);
        QCOMPARE(callsFrom(released, startName(control)), 0);
        QCOMPARE(guiThreadCalls({startName(control), stopName(control)}), QStringList());
    }

    // The start's answer comes back after the press returned: a trajectory-recovery case
    // still asks the operator, a refused start is said in words.
    void theStartsAnswerComesAfterThePress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("recoveryCase");
        QTest::newRow("start, recovery case 2") << "start" << 2;
        QTest::newRow("step, recovery case 1") << "step" << 1;
        QTest::newRow("start refused") << "start" << -1;
    }
    PENDARA_PC_LAYOUT_ONLY void theStartsAnswerComesAfterThePress()
    {
        QFETCH(QString, control);
        QFETCH(int, recoveryCase);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        sim::update([recoveryCase](sim::State &s) { s.recoveryCase = recoveryCase; });
        sim::flush();
        if (recoveryCase < 0)
            sim::script(startName(control)).failNext(1);
        sim::script(startName(control)).delay(300);
        QSignalSpy asked(item("virtualPanel"), SIGNAL(sigCheckTrajectoryRecovery(int)));
        Tips tips;
        pressOn(hold);
        QCOMPARE(asked.count(), 0);   // the press returned before the answer
        if (recoveryCase > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 5000);
            QCOMPARE(asked.first().first().toInt(), recoveryCase);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("控制器未确认程序运行的启动")), 5000);
            QCOMPARE(asked.count(), 0);
        }
        releaseOn(hold);
        if (recoveryCase > 0) {
            QQuickItem *question = item("trajectoryBox");
            QTRY_VERIFY_WITH_TIMEOUT(question && question->isVisible(), 5000);   // the operator is asked
            QVERIFY(settleLayout());
            clickOn(ShellTest::itemIn(question, QStringLiteral("cancelButton")));   // and declines
            QTRY_VERIFY_WITH_TIMEOUT(!question->isVisible(), 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().programRunning, 5000);
        sim::update([](sim::State &s) { s.recoveryCase = -1; });
    }

    // The emergency and enabling requests have threads nobody else fills: with Qt's global
    // pool busy, a tap still reaches the controller at once.
    PENDARA_PC_LAYOUT_ONLY void theSafetyKeysDoNotWaitForABusyPool()
    {
        QSemaphore gate;
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start([&gate] { gate.acquire(); });
        QQuickItem *key = item("emergencyArea");
        QVERIFY(settleLayout());
        clickOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().emergencyStop, 1000);
        gate.release(threads);
        pool->waitForDone(10000);
        clickOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
    }

    // Taps let go before their start went out send nothing: against stops of 300 ms ten
    // J1+ taps leave the joint standing right after the last one, and a J2+ tap behind a
    // stop of 3 s is never sent.
    void aPressLetGoBeforeItWentOutSendsNothing_data()
    {
        QTest::addColumn<int>("stopMs");
        QTest::addColumn<int>("taps");
        QTest::newRow("ten J1+ taps, 300 ms per call") << 300 << 10;
        QTest::newRow("J2+ tapped behind a J1+ stop of 3 s") << 3000 << 1;
    }
    PENDARA_PC_LAYOUT_ONLY void aPressLetGoBeforeItWentOutSendsNothing()
    {
        QFETCH(int, stopMs);
        QFETCH(int, taps);
        QQuickItem *j1 = item("jogHold_moveXPostive");
        QQuickItem *j2 = item("jogHold_moveYPostive");
        QVERIFY(settleLayout());
        if (taps == 1) {
            touchPress(j1);
            QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
            sim::script("IJogService::jog").delay(stopMs);
            touchRelease(j1);
            QTRY_COMPARE_WITH_TIMEOUT(argsOf("IJogService::jog").size(), 2, 5000);
            touchPress(j2);
            QTest::qWait(100);
            touchRelease(j2);
            QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 20000);
            QCOMPARE(argsOf("IJogService::jog"), (QStringList{"1, 0, 1", "1, 0, 0"}));
            return;
        }
        sim::script("IJogService::jog").delay(stopMs);
        std::vector<std::pair<int, int>> marks;   // (before the press, after the release)
        for (int i = 0; i < taps; ++i) {
            const int pressed = callMark();
            touchPress(j1);
            QTest::qWait(100);
            touchRelease(j1);
            marks.emplace_back(pressed, callMark());
            QTest::qWait(50);
        }
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        // No start after its own release: between a release and the next press none came.
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const int next = i + 1 < marks.size() ? marks[i + 1].first : callMark();
            const int after = callsFrom(marks[i].second, "IJogService::jog", "1, 0, 1")
                            - callsFrom(next, "IJogService::jog", "1, 0, 1");
            QVERIFY2(after == 0, qPrintable(QStringLiteral("tap %1: a start after its release").arg(i + 1)));
        }
        const QStringList jogs = argsOf("IJogService::jog");
        QVERIFY2(jogs.count("1, 0, 1") < taps, qPrintable(jogs.join("; ")));   // some never went out
        QCOMPARE(jogs.count("1, 0, 0"), jogs.count("1, 0, 1"));                // each start has its stop
    }

    // A stop the controller leaves unanswered or refuses slowly: the enabling is asked off
    // and the alarm shows a second after the release, while the stop is still under way;
    // a new enabling is refused with the reason until the stop is taken.  The alarm says
    // what the controller did: a hanging stop is waited for, not sent again; a refused one
    // is sent again.
    void aStopNotTakenEscalatesFromTheRelease_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("notSaid");
        const QString waited = QStringLiteral("停止，仍在等待"), resent = QStringLiteral("正在重新发送");
        QTest::newRow("jog stop hangs") << "jog" << "hangs" << waited << resent;
        QTest::newRow("jog stop refused in 800 ms each") << "jog" << "slow refusals" << resent << waited;
        QTest::newRow("program stop hangs") << "start" << "hangs" << waited << resent;
        QTest::newRow("back to zero stop hangs") << "backZero" << "hangs" << waited << resent;
    }
    PENDARA_PC_LAYOUT_ONLY void aStopNotTakenEscalatesFromTheRelease()
    {
        QFETCH(QString, control);
        QFETCH(QString, fault);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        QQuickItem *alarm = item("holdToRunAlarmBox");
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        const int stopsBefore = stopCalls(control).size();
        if (fault == "hangs")
            sim::script(stopName(control)).block();
        else
            sim::script(stopName(control)).failAlways().delay(800).delayRefusals();
        // Started before the release, so that it counts no less than the line's own clock,
        // which starts inside it (the tap returns after a frame).
        QElapsedTimer sinceRelease;
        sinceRelease.start();
        releaseOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(argsOf("IControlService::setEnable").contains("0"), 10000);
        const qint64 ended = sinceRelease.elapsed();
        // The controller is still over the stop: the clock did not wait for its answer.
        QVERIFY2(stopCalls(control).size() - stopsBefore <= 2, qPrintable(stopCalls(control).join("; ")));
        QVERIFY(pendingStops() > 0);
        qInfo("enabling asked off %lld ms after the release", ended);
        QVERIFY(ended >= HoldToRunLine::kEscalateMs - 5);
        QTRY_VERIFY_WITH_TIMEOUT(alarm->isVisible(), 5000);
        QVERIFY2(alarmText().contains(QStringLiteral("急停")), qPrintable(alarmText()));
        QVERIFY2(alarmText().contains(said), qPrintable(alarmText()));
        QVERIFY2(!alarmText().contains(notSaid), qPrintable(alarmText()));
        if (fault == "hangs")   // the call under way is waited for: nothing sent again
            QCOMPARE(stopCalls(control).size() - stopsBefore, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().enabled, 5000);

        // A new enabling is refused while the stop is still not taken, and said why.
        Tips tips;
        QVERIFY(QMetaObject::invokeMethod(alarm, "close"));
        QTRY_VERIFY_WITH_TIMEOUT(!alarm->isVisible(), 5000);
        QQuickItem *enable = item("enableHold");
        QVERIFY(settleLayout());
        const int ons = argsOf("IControlService::setEnable").count("1");
        pressOn(enable);
        QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("使能未执行")), 5000);
        releaseOn(enable);
        QCOMPARE(argsOf("IControlService::setEnable").count("1"), ons);

        if (fault == "hangs")
            sim::script(stopName(control)).release();
        sim::script(stopName(control)).clear();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        QVERIFY(HoldToRunLine::instance()->overdueStops().isEmpty());
    }

    // The stop key tapped again and again while the controller refuses the program's stop:
    // the earliest stop keeps its clock, and the enabling ends a second after the first tap.
    void theStopKeyTappedAgainKeepsTheClock_data()
    {
        QTest::addColumn<bool>("hardware");
        if (isPC())
            QTest::newRow("virtual stop key") << false;
        QTest::newRow("hardware stop key") << true;
    }
    void theStopKeyTappedAgainKeepsTheClock()
    {
        QFETCH(bool, hardware);
        sim::update([](sim::State &s) { s.programRunning = true; });
        sim::flush();
        sim::script("IDebuger::stopDebugRun").failAlways();
        QQuickItem *stopKey = item("stopKey");
        if (!hardware)
            QVERIFY(settleLayout());
        // Each tap is shown where the operator reads it: its record in the operation log.
        QSignalSpy records(contextObject("_log"), SIGNAL(sigAddOperation(QString, QString)));
        auto stopTaps = [&records] {
            int n = 0;
            for (const QList<QVariant> &r : records)
                n += r.value(1).toString().contains(QStringLiteral("按下按钮：停止")) ? 1 : 0;
            return n;
        };
        int taps = 0;
        while (taps < 6 && !argsOf("IControlService::setEnable").contains("0")) {
            if (hardware) {
                sim::device::pressProgramKey(sim::device::ProgramKey::Stop, 1);
                sim::device::pressProgramKey(sim::device::ProgramKey::Stop, 0);
            } else {
                clickOn(stopKey);
            }
            ++taps;
            QTRY_COMPARE_WITH_TIMEOUT(stopTaps(), taps, 5000);
            // The key logs once its stop is queued; the stop reaches the controller from the
            // line's worker, maybe a moment later.
            QTRY_VERIFY_WITH_TIMEOUT(!argsOf("IDebuger::stopDebugRun").isEmpty(), 5000);
            if (QTest::qWaitFor([] { return argsOf("IControlService::setEnable").contains("0"); }, 500))
                break;   // tapped every 500 ms until the enabling ended
        }
        // Tapped at 0, 0.5 and 1 s: the enabling ended from the first tap's clock.
        QVERIFY2(argsOf("IControlService::setEnable").contains("0"), "the enabling never ended");
        QVERIFY2(taps <= 3, qPrintable(QStringLiteral("%1 taps").arg(taps)));
        QTRY_VERIFY_WITH_TIMEOUT(item("holdToRunAlarmBox")->isVisible(), 5000);
        sim::script("IDebuger::stopDebugRun").clear();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().programRunning, 5000);
    }

    // The stop key alone, the run and debug modes unreadable (their queries have no failure:
    // refused, they read as the programming mode in manual): a program running still gets its
    // stop, the automatic run's when the device mode says automatic.  With the programming
    // mode read and nothing running, nothing is sent and the operator reads why.
    void theStopKeyStopsARunItsModesCannotTell_data()
    {
        QTest::addColumn<bool>("hardware");
        QTest::addColumn<int>("deviceMode");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("modesRefused");
        QTest::addColumn<QString>("stop");   // empty: nothing is sent
        for (bool hardware : {false, true}) {
            if (!hardware && !isPC())
                continue;
            const QString key = hardware ? QStringLiteral("hardware stop key, ") : QStringLiteral("virtual stop key, ");
            QTest::newRow(qPrintable(key + "debug run, modes refused"))
                << hardware << int(TarvixBusiness::DeviceMode_ManualLow) << true << true << "IDebuger::stopDebugRun";
            QTest::newRow(qPrintable(key + "automatic run, modes refused"))
                << hardware << int(TarvixBusiness::DeviceMode_Auto) << true << true << "IDebuger::stopAutoRun";
            QTest::newRow(qPrintable(key + "programming, nothing runs"))
                << hardware << int(TarvixBusiness::DeviceMode_ManualLow) << false << false << QString();
        }
    }
    void theStopKeyStopsARunItsModesCannotTell()
    {
        QFETCH(bool, hardware);
        QFETCH(int, deviceMode);
        QFETCH(bool, running);
        QFETCH(bool, modesRefused);
        QFETCH(QString, stop);
        sim::update([deviceMode, running, modesRefused](sim::State &s) {
            s.deviceMode = deviceMode;
            s.programRunning = running;
            if (!modesRefused)
                s.debugMode = TarvixBusiness::Debug_Programming;
        });
        sim::flush();
        auto answered = qScopeGuard([] {
            sim::script("IDebuger::debugMode").clear();
            sim::script("IMonitor::runMode").clear();
            sim::update([](sim::State &s) { s.deviceMode = TarvixBusiness::DeviceMode_ManualLow; });
        });
        if (modesRefused) {
            sim::script("IDebuger::debugMode").failAlways();
            sim::script("IMonitor::runMode").failAlways();
        }
        if (!hardware)
            QVERIFY(settleLayout());
        Tips tips;
        const int tapped = callMark();
        if (hardware) {
            sim::device::pressProgramKey(sim::device::ProgramKey::Stop, 1);
            sim::device::pressProgramKey(sim::device::ProgramKey::Stop, 0);
        } else {
            clickOn(item("stopKey"));
        }
        const QString nothingRuns = QStringLiteral("编程模式下没有运行中的程序，未发送停止");
        if (stop.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(tips.contain(nothingRuns), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 5000);
            QCOMPARE(callsFrom(tapped, "IDebuger::stopDebugRun") + callsFrom(tapped, "IDebuger::stopAutoRun"), 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(callsFrom(tapped, stop.toLatin1().constData()) >= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().programRunning, 5000);
        QVERIFY(HoldToRunLine::instance()->overdueStops().isEmpty());
        QVERIFY2(!tips.contain(nothingRuns), qPrintable(tips.texts.join("; ")));
    }

    // Engaged; the reset takes 2 s; a tap 300 ms later engages again at once, and the
    // emergency stop stays engaged once both are answered.
    PENDARA_PC_LAYOUT_ONLY void anEmergencyTapDuringASlowResetEngages()
    {
        sim::update([](sim::State &s) { s.emergencyStop = true; });
        sim::flush();
        QTRY_VERIFY_WITH_TIMEOUT(item("virtualPanel")->property("emergencyOn").toBool(), 5000);
        sim::script("IControlService::setEmergencyStop").delay(2000);
        QQuickItem *key = item("emergencyArea");
        QVERIFY(settleLayout());
        clickOn(key);
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IControlService::setEmergencyStop"), QStringList{"0"}, 5000);
        QTest::qWait(300);   // the operator changes their mind
        clickOn(key);
        // Sent while the reset is still under way: it does not wait behind it.
        QTRY_VERIFY_WITH_TIMEOUT(argsOf("IControlService::setEmergencyStop").contains("1"), 1500);
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
        QVERIFY(sim::state().emergencyStop);
        QCOMPARE(argsOf("IControlService::setEmergencyStop").last(), QStringLiteral("1"));
        sim::script("IControlService::setEmergencyStop").clear();
        clickOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
    }

    // The enabling held 200 ms against a controller taking 2 s per request: "off" goes out
    // at once, not behind "on", and the enabling is off in the end.
    PENDARA_PC_LAYOUT_ONLY void theEnablingsReleaseNeverWaitsBehindItsOn()
    {
        sim::update([](sim::State &s) { s.enabled = false; });
        sim::flush();
        sim::script("IControlService::setEnable").delay(2000);
        QQuickItem *key = item("enableHold");
        QVERIFY(settleLayout());
        pressOn(key);
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IControlService::setEnable"), QStringList{"1"}, 5000);
        QTest::qWait(200);   // the operator's hold
        releaseOn(key);
        // Well before the "on" is answered (2 s after it left).
        QTRY_VERIFY_WITH_TIMEOUT(argsOf("IControlService::setEnable").contains("0"), 1500);
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
        QVERIFY(!sim::state().enabled);
        QCOMPARE(argsOf("IControlService::setEnable").last(), QStringLiteral("0"));
    }

    // The stop and the enabling's end both refused: the box says what is true (the
    // enabling's end asked for, and refused too), keeps both facts, and the emergency stop
    // is requested as the last safe step.
    PENDARA_PC_LAYOUT_ONLY void bothRefusedTheAlarmSaysWhatIsTrue()
    {
        QQuickItem *jog = item("jogHold_moveYPostive");
        QQuickItem *alarm = item("holdToRunAlarmBox");
        QVERIFY(settleLayout());
        pressOn(jog);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
        sim::script("IJogService::jog").failAlways();
        sim::script("IControlService::setEnable").failAlways();
        releaseOn(jog);
        QTRY_VERIFY_WITH_TIMEOUT(alarm->isVisible(), 10000);
        QVERIFY2(!alarmText().contains(QStringLiteral("已取消使能")), qPrintable(alarmText()));
        QVERIFY2(alarmText().contains(QStringLiteral("已请求取消使能")), qPrintable(alarmText()));
        QVERIFY(sim::state().enabled);   // still on, as the box says
        // The enabling's end refused for a second too: the emergency stop is requested.
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().emergencyStop, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(alarmText().contains(QStringLiteral("控制器未接受取消使能")), 5000);
        QVERIFY2(alarmText().contains(QStringLiteral("点动停止")), qPrintable(alarmText()));   // both facts
        QVERIFY2(alarmText().contains(QStringLiteral("已请求急停")), qPrintable(alarmText()));
        QVERIFY(settleLayout());
        picture(QStringLiteral("alarm-both-refused.png"));

        sim::script("IJogService::jog").clear();
        sim::script("IControlService::setEnable").clear();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
        QVERIFY(!sim::state().enabled);
        QVERIFY(QMetaObject::invokeMethod(alarm, "close"));
        clickOn(item("emergencyArea"));
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
    }

    // The stop and the enabling's end refused: the pendant engaged the emergency stop itself.
    // The box says it holds and what to check.  On the PC, while the stop is still overdue,
    // the emergency key's tap releases nothing: a box says the emergency stop will be
    // released, its 取消 keeps it, its 确定 releases it.  The pendant's emergency key is
    // hardware: its box asks for it.
    void thePendantsEmergencyStopIsNotUndoneByOneTap()
    {
        const QString control = isPC() ? QStringLiteral("jog") : QStringLiteral("backZero");
        QQuickItem *hold = showControl(control);
        QQuickItem *alarm = item("holdToRunAlarmBox");
        QVERIFY(hold);
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        sim::script(stopName(control)).failAlways();
        sim::script("IControlService::setEnable").failAlways();
        auto cleared = qScopeGuard([&] { sim::script(stopName(control)).clear(); });
        releaseOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().emergencyStop, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(alarm->property("title").toString(), QStringLiteral("示教器已触发急停"), 5000);
        QVERIFY2(alarmText().contains(QStringLiteral("请确认机器人已停止")), qPrintable(alarmText()));
        QVERIFY2(!alarmText().contains(QStringLiteral("请立即按下急停")), qPrintable(alarmText()));
        QCOMPARE(alarm->property("content2").toString(), isPC() ? QStringLiteral("停止被接受前，解除急停需点击虚拟面板右上角的急停键并确认")
                                                                : QStringLiteral("请同时按下示教器上的急停键"));
        QVERIFY(settleLayout());
        picture(QStringLiteral("alarm-pendant-emergency.png"));
        if (!isPC()) {
            sim::script(stopName(control)).clear();
            sim::script("IControlService::setEnable").clear();
            QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
            // Released for the next rows as the controller's own reset would: not a road of this row.
            QVERIFY(QMetaObject::invokeMethod(panelProxy(), "setEmergency", Q_ARG(bool, false)));
            QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
            return;   // no emergency key on the pendant's screen
        }
        QQuickItem *confirm = item("emergencyReleaseBox");
        QQuickItem *key = item("emergencyArea");
        QVERIFY(confirm && key);

        // The tap the old box asked for: nothing sent, the box asks.
        const int before = callMark();
        clickOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(confirm->isVisible(), 5000);
        QVERIFY2(confirm->property("content1").toString().contains(QStringLiteral("将解除急停")),
                 qPrintable(confirm->property("content1").toString()));
        QVERIFY(settleLayout());
        picture(QStringLiteral("emergency-release-confirmation.png"));
        QVERIFY(Operator::tap(Operator::findIn(confirm, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!confirm->isVisible(), 5000);
        QVERIFY(sim::flush());
        QCOMPARE(callsFrom(before, "IControlService::setEmergencyStop", QStringLiteral("0")), 0);
        QVERIFY(sim::state().emergencyStop);

        clickOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(confirm->isVisible(), 5000);
        QVERIFY(Operator::tap(Operator::findIn(confirm, QStringLiteral("okButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
        QCOMPARE(callsFrom(before, "IControlService::setEmergencyStop", QStringLiteral("0")), 1);

        sim::script(stopName(control)).clear();
        sim::script("IControlService::setEnable").clear();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
    }

    // ---- a press during its key's resent stop; stops before starts ---------------------------

    // The key's stop is refused, then sent again and held by the controller; the key is
    // touched again while that stop is under way and let go 250 ms later: the second press
    // waited behind that stop and sends nothing, and the robot stands once the stop is taken.
    void aPressDuringItsKeysResentStopSendsNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("jog") << "jog";
        QTest::newRow("start") << "start";
    }
    PENDARA_PC_LAYOUT_ONLY void aPressDuringItsKeysResentStopSendsNothing()
    {
        QFETCH(QString, control);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        auto starts = [control] { return startCalls(control); };
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        sim::script(stopName(control)).failNext(1).block();
        releaseOn(hold);
        QTRY_COMPARE_WITH_TIMEOUT(stopCalls(control).size(), 1, 5000);
        sim::script(stopName(control)).releaseOne();   // refused
        QTRY_COMPARE_WITH_TIMEOUT(stopCalls(control).size(), 2, 5000);   // sent again, held
        pressOn(hold);
        QTest::qWait(250);
        releaseOn(hold);
        QVERIFY(!hold->property("held").toBool());
        QCOMPARE(stopCalls(control).size(), 2);
        sim::script(stopName(control)).release();   // taken
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 10000);
        QCOMPARE(starts(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
    }

    // Two fingers on J1+ and J2+, the controller taking 500 ms per jog call: J1's stop goes
    // out as soon as J1's start is answered, before J2's start.
    PENDARA_PC_LAYOUT_ONLY void aStopNeverWaitsBehindAnotherKeysStart()
    {
        QQuickItem *j1 = item("jogHold_moveXPostive");
        QQuickItem *j2 = item("jogHold_moveYPostive");
        QVERIFY(j1 && j2 && settleLayout());
        sim::script("IJogService::jog").delay(500);
        QTest::touchEvent(rootWindow(), touchScreen()).press(0, centreOf(j1), rootWindow());
        QTRY_COMPARE_WITH_TIMEOUT(argsOf("IJogService::jog"), QStringList{"1, 0, 1"}, 5000);
        QTest::touchEvent(rootWindow(), touchScreen()).stationary(0).press(1, centreOf(j2), rootWindow());
        QVERIFY(j2->property("held").toBool());
        QTest::touchEvent(rootWindow(), touchScreen()).release(0, centreOf(j1), rootWindow()).stationary(1);
        QVERIFY(!j1->property("held").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(argsOf("IJogService::jog").contains("2, 0, 1"), 10000);
        QTest::touchEvent(rootWindow(), touchScreen()).release(1, centreOf(j2), rootWindow());
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 10000);
        QCOMPARE(argsOf("IJogService::jog"), (QStringList{"1, 0, 1", "1, 0, 0", "2, 0, 1", "2, 0, 0"}));
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
    }

    // ---- the safety keys ask the controller nothing ------------------------------------------

    // Every controller query the keys' handlers could make is answered only while the panel's
    // thread runs.  Each hold-to-run and safety key is touched where the operator sees it (the
    // hardware keys come from the device thread): its request still goes out, the emergency
    // request with every query held, and no handler held the panel's thread, waited in a loop
    // of its own or called the controller on it.  The keys drawn in this layout only.
    void theKeysAskTheControllerNothingOnThePanelsThread_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("request");   // what the press (the tap) sends, as "name(args)"
        QTest::addColumn<QString>("ending");    // what its release (the second tap) sends; empty: nothing
        const QString startRun = QStringLiteral("^IDebuger::startDebugRun\\(");
        const QString step = QStringLiteral("^IDebuger::step\\(");
        const QString stopRun = QStringLiteral("^IDebuger::stopDebugRun\\(");
        const QString toManualLow = QStringLiteral("^IControlService::setDeviceMode\\(1\\)$");
        const QString nextUnit = QStringLiteral("^IMechUnitService::activateUnit\\(\"STN1\"\\)$");
        if (isPC()) {
            QTest::newRow("emergency") << "emergency" << "^IControlService::setEmergencyStop\\(1\\)$"
                                       << "^IControlService::setEmergencyStop\\(0\\)$";
            QTest::newRow("jog") << "jog" << "^IJogService::jog\\(\\d, 0, 1\\)$" << "^IJogService::jog\\(\\d, 0, 0\\)$";
            QTest::newRow("enabling") << "enable" << "^IControlService::setEnable\\(1\\)$"
                                      << "^IControlService::setEnable\\(0\\)$";
            QTest::newRow("start") << "start" << startRun << stopRun;
            QTest::newRow("step") << "step" << step << stopRun;
            QTest::newRow("stop") << "stop" << stopRun << "";
            QTest::newRow("mode key") << "mode key" << toManualLow << "";
            QTest::newRow("unit key") << "unit key" << nextUnit << "";
        }
        QTest::newRow("back to zero") << "backZero" << "^IJogService::backToZeroStart\\(" << "^IJogService::backToZeroStop\\(";
        QTest::newRow("align") << "align" << "^IJogService::alignStart\\(" << "^IJogService::alignEnd\\(";
        QTest::newRow("hardware start") << "hardware start" << startRun << stopRun;
        QTest::newRow("hardware step") << "hardware step" << step << stopRun;
        QTest::newRow("hardware stop") << "hardware stop" << stopRun << "";
        QTest::newRow("key switch") << "key switch" << toManualLow << "";
        QTest::newRow("hardware unit key") << "hardware unit key" << nextUnit << "";
    }
    void theKeysAskTheControllerNothingOnThePanelsThread()
    {
        QFETCH(QString, key);
        QFETCH(QString, request);
        QFETCH(QString, ending);
        const bool modeKey = key == "mode key" || key == "key switch";
        const bool unitKey = key.endsWith(QLatin1String("unit key"));
        const bool hardwareKey = key.startsWith(QLatin1String("hardware")) || key == "key switch";

        // What the key needs shown and known, before the controller turns slow.  Every query
        // before a stop takes 2 s too: the controller's watchdog is as patient.
        sim::update([](sim::State &s) { s.holdToRunWatchdogMs = 60000; });
        if (modeKey) {
            // The controller in manual high speed, and the panel has heard it.
            sim::update([](sim::State &s) {
                s.deviceMode = TarvixBusiness::DeviceMode_ManualHigh;
                s.runModeOverride = TarvixBusiness::RunMode_Auto;
            });
            QVERIFY(sim::flush());
            sim::update([](sim::State &s) { s.runModeOverride = -1; });
            QVERIFY(sim::flush());
            QTRY_COMPARE_WITH_TIMEOUT(item("virtualPanel")->property("selectedMode").toInt(), 2, 10000);
        }
        if (unitKey) {
            sim::update([](sim::State &s) {
                s.units = {unit("ROB1", 0, true), unit("STN1", 1, false)};
                s.activeUnit = 0;
            });
            QVERIFY(sim::flush());
        }
        if (key.contains(QLatin1String("start")) || key.contains(QLatin1String("step")))
            singleton()->setProperty("curWindowName", singleton()->property("editorWindowName"));
        static const std::map<QString, const char *> shown{
            {"emergency", "emergencyArea"}, {"jog", "jogHold_moveAPostive"}, {"enable", "enableHold"},
            {"start", "startHold"},         {"step", "forwardHold"},         {"stop", "stopKey"},
            {"mode key", "modeKey1"},       {"unit key", "mechUnitKey"}};
        QQuickItem *touched = nullptr;
        if (key == "backZero" || key == "align") {
            touched = showControl(key);
        } else if (!hardwareKey) {
            touched = item(shown.at(key));
            QVERIFY(touched && touched->isVisible() && settleLayout());
        }
        QVERIFY(hardwareKey || touched);

        const std::initializer_list<const char *> queries{
            "IMonitor::isEmergencyStop", "IConnection::connectionStatus", "IMonitor::isEnabled", "IMonitor::robotType",
            "IMonitor::jogCoordinate", "IMonitor::runMode", "IDebuger::debugMode", "IControlService::deviceMode",
            "IDebuger::startReleaseMode", "IControlAuthority::stopFlag", "IMonitor::startBackState",
            "IZeroPointService::zeroPointState", "IControlService::cooperationSwitchingState",
            "IMonitor::activeMechUnitIndex", "StatusChecks::check"};
        auto clear = qScopeGuard([&] {
            for (const char *query : queries)
                sim::script(query).clear();
            sim::script("IMechUnitService::activateUnit").clear();
        });
        // The unit list is asked by the pages that follow the unit too, once it changed: the
        // key's own asking comes before its switch.
        const std::initializer_list<const char *> unitQueries{"IMonitor::mechUnitList", "IMonitor::activeMechUnitIndex"};

        const int before = callMark();
        // The unit's switch too: a handler that waited for it would hold the panel.  The
        // emergency request must not wait behind any query: they stay held until it is out.
        std::vector<std::string> gated(queries.begin(), queries.end());
        gated.emplace_back("IMechUnitService::activateUnit");
        PanelFreeGate gate(gated, key == "emergency");
        QElapsedTimer tap;
        tap.start();
        // The key goes down (1) and up (0); a key that is tapped, turned or pressed once acts
        // on the way down only.
        auto press = [&](int state) {
            using sim::device::ProgramKey;
            if (key == "hardware start")
                sim::device::pressProgramKey(ProgramKey::Start, state);
            else if (key == "hardware step")
                sim::device::pressProgramKey(ProgramKey::Next, state);
            else if (key == "hardware stop")
                sim::device::pressProgramKey(ProgramKey::Stop, state);
            else if (key == "key switch" && state)
                sim::device::turnKeySwitch(TarvixBusiness::DeviceMode_ManualLow);
            else if (key == "hardware unit key" && state)
                sim::device::pressUnitKey();
            else if (touched && touched->property("held").isValid())
                state ? pressOn(touched) : releaseOn(touched);
            else if (touched && state)
                clickOn(touched);
        };
        press(1);
        QVERIFY(!QTest::currentTestFailed());
        const qint64 handled = tap.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(callsMatching(before, request) >= 1, 30000);
        const qint64 sent = tap.elapsed();
        qInfo("%s: the request reached the controller %lld ms after the key (the touch returned in %lld ms)", qPrintable(key),
              sent, handled);
        gate.open();   // the emergency request came with every query held
        if (key == "emergency") {
            QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
            QVERIFY(sim::state().emergencyStop);
            press(1);   // the reset, from the state the panel holds
        } else if (key != "key switch") {
            press(0);
        }
        if (!ending.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(callsMatching(before, ending) >= 1, 30000);
        // The answers of the hardware keys come back to the panel.
        if (modeKey)
            QTRY_COMPARE_WITH_TIMEOUT(item("virtualPanel")->property("selectedMode").toInt(), 1, 30000);
        const int answered = callMark();
        // The pages that follow the unit ask again once it changed: the key's own asking comes
        // before its switch.
        const QStringList onThePanel = guiThreadCalls(queries, before, unitKey ? firstMatching(before, request) : answered);
        QVERIFY2(onThePanel.isEmpty(), qPrintable(onThePanel.join(", ")));
        if (gate.stuck) {
            QStringList made;
            const std::vector<sim::Call> all = sim::calls();
            for (std::size_t i = std::size_t(before); i < all.size(); ++i)
                if (!all[i].signal)
                    made << QString::fromStdString(all[i].name + " on " + all[i].thread);
            QFAIL(qPrintable("the panel's thread stopped while a controller query waited for it; calls: " + made.join(", ")));
        }
        QVERIFY2(gate.waits.isEmpty(), qPrintable(gate.waits.join("; ")));
        if (unitKey)
            QCOMPARE(guiThreadCalls(unitQueries, before, firstMatching(before, request)), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
        if (key == "emergency")
            QVERIFY(!sim::state().emergencyStop);
    }

    // ---- the pendant engages the emergency stop only as the last safe step -------------------

    // The controller answers every enabling request slowly and nothing moves: the enabling's
    // end is late, said as slow, never as refused, and no emergency stop is requested.
    void aSlowEnablingsEndEngagesNoEmergencyStop_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::addColumn<int>("clicks");
        QTest::newRow("1.2 s controller, one hold") << 1200 << 1;
        QTest::newRow("400 ms controller, ten quick clicks") << 400 << 10;
    }
    PENDARA_PC_LAYOUT_ONLY void aSlowEnablingsEndEngagesNoEmergencyStop()
    {
        QFETCH(int, answerMs);
        QFETCH(int, clicks);
        sim::update([](sim::State &s) { s.enabled = false; });
        sim::flush();
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
        sim::script("IControlService::setEnable").delay(answerMs);
        QQuickItem *key = item("enableHold");
        QVERIFY(settleLayout());
        sim::clearCalls();
        Tips tips;
        if (clicks == 1) {
            pressOn(key);
            QTRY_VERIFY_WITH_TIMEOUT(sim::state().enabled, 5000);
            releaseOn(key);
        } else {
            for (int i = 0; i < clicks; ++i) {
                pressOn(key);
                QTest::qWait(60 + 10 * i);   // 60 to 150 ms
                releaseOn(key);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 30000);
        QVERIFY(!sim::state().enabled);
        QCOMPARE(argsOf("IControlService::setEnable").last(), QStringLiteral("0"));
        QVERIFY2(argsOf("IControlService::setEmergencyStop").isEmpty(), "the pendant requested the emergency stop");
        QVERIFY(!sim::state().emergencyStop);
        QVERIFY(!item("holdToRunAlarmBox")->isVisible());
        QVERIFY2(!tips.contain(QStringLiteral("未接受取消使能")), qPrintable(tips.texts.join("; ")));
    }

    // The emergency key tapped with the link down: told that the link is down, not that the
    // controller refused; the alarm says so too.
    PENDARA_PC_LAYOUT_ONLY void anEmergencyTapWithoutALinkSaysTheLinkIsDown()
    {
        QQuickItem *key = item("emergencyArea");
        QQuickItem *alarm = item("holdToRunAlarmBox");
        QVERIFY(settleLayout());
        Tips tips;
        sim::link::drop();
        auto restore = qScopeGuard([] { sim::link::restore(); });
        QTRY_VERIFY_WITH_TIMEOUT(!HoldToRunLine::instance()->linkUp(), 5000);
        clickOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("连接已断开")), 5000);
        QVERIFY2(!tips.contain(QStringLiteral("控制器未接受急停")), qPrintable(tips.texts.join("; ")));
        QTRY_VERIFY_WITH_TIMEOUT(alarm->isVisible(), 10000);
        QVERIFY2(alarmText().contains(QStringLiteral("连接已断开")), qPrintable(alarmText()));
        QVERIFY2(!alarmText().contains(QStringLiteral("控制器未接受急停")), qPrintable(alarmText()));
        restore.dismiss();
        sim::link::restore();
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().emergencyStop, 10000);   // sent when the link is back
        QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 20000);
        QVERIFY(QMetaObject::invokeMethod(alarm, "close"));
        clickOn(key);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().emergencyStop, 5000);
    }

    // A press refused because its key's stop is still refused: said as not executed, not as
    // a start the controller did not confirm; no second start went out.
    void aPressBehindARefusedStopIsToldItWasNotSent_data()
    {
        QTest::addColumn<QString>("control");
        if (isPC())
            QTest::newRow("jog") << "jog";   // drawn in the PC layout only
        QTest::newRow("back to zero") << "backZero";
        QTest::newRow("align") << "align";
    }
    void aPressBehindARefusedStopIsToldItWasNotSent()
    {
        QFETCH(QString, control);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        auto starts = [control] { return startCalls(control); };
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        sim::script(stopName(control)).failAlways();
        releaseOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(stopCalls(control).size() >= 2, 5000);   // refused, sent again
        Tips tips;
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(tips.contain(QStringLiteral("控制器仍未接受上一次的停止")), 5000);
        QVERIFY2(!tips.contain(QStringLiteral("控制器未确认")), qPrintable(tips.texts.join("; ")));
        releaseOn(hold);
        QCOMPARE(starts(), 1);
        sim::script(stopName(control)).clear();
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        QCOMPARE(starts(), 1);
        if (item("holdToRunAlarmBox")->isVisible())
            QVERIFY(QMetaObject::invokeMethod(item("holdToRunAlarmBox"), "close"));
    }

    // ---- a release during a start's own questions -------------------------------------------

    // Every start asks the controller something before its motion command.  The question
    // takes 600 ms and the key is let go while it is under way: nothing of the press reaches
    // the controller, neither its motion command nor a stop, the robot stays, and the
    // operator reads that nothing was sent.
    void aReleaseDuringItsQuestionSendsNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QString>("what");
        if (isPC()) {
            QTest::newRow("jog, the robot type slow") << "jog" << QByteArray("IMonitor::robotType") << "点动";
            QTest::newRow("jog, the jog coordinate system slow") << "jog" << QByteArray("IMonitor::jogCoordinate") << "点动";
            QTest::newRow("start, the run mode slow") << "start" << QByteArray("IMonitor::runMode") << "程序运行";
        }
        QTest::newRow("back to zero, the zero-point state slow")
            << "backZero" << QByteArray("IZeroPointService::zeroPointState") << "回零";
        QTest::newRow("align, the zero-point state slow")
            << "align" << QByteArray("IZeroPointService::zeroPointState") << "姿态校准";
    }
    void aReleaseDuringItsQuestionSendsNothing()
    {
        QFETCH(QString, control);
        QFETCH(QByteArray, question);
        QFETCH(QString, what);
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        sim::script(question.toStdString()).delay(600);
        auto answered = qScopeGuard([&] { sim::script(question.toStdString()).clear(); });
        const int pressed = callMark();
        pressControl(control, hold);
        QTRY_VERIFY_WITH_TIMEOUT(askedOnTheLine(pressed, question), 5000);
        releaseControl(control, hold);
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(barText().contains(what + QStringLiteral("已松开，未发送")), 5000);
        QVERIFY(sim::flush());
        QCOMPARE(callsFrom(pressed, startName(control)), 0);
        QCOMPARE(callsFrom(pressed, stopName(control)), 0);
        QVERIFY(!controllerHolds(control));
        QCOMPARE(pendingStops(), 0);
    }

    // The release stops the run its press started, as the press's questions found it: the
    // modes unreadable by then (refused, answered with the default) never pass for the
    // programming mode, in which nothing would be sent.  The step key's release asks them
    // with its stop: the program still running says the reading is wrong.
    void aStartsStopNeedsNoModeAnswered_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("start") << QStringLiteral("start");
        QTest::newRow("step") << QStringLiteral("step");
    }
    PENDARA_PC_LAYOUT_ONLY void aStartsStopNeedsNoModeAnswered()
    {
        QFETCH(QString, start);
        QQuickItem *hold = showControl(start);
        QVERIFY(hold);
        pressControl(start, hold);
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().programRunning, 5000);
        sim::script("IDebuger::debugMode").failAlways();
        sim::script("IMonitor::runMode").failAlways();
        auto answered = qScopeGuard([] {
            sim::script("IDebuger::debugMode").clear();
            sim::script("IMonitor::runMode").clear();
        });
        const int released = callMark();
        releaseControl(start, hold);
        QTRY_VERIFY_WITH_TIMEOUT(callsFrom(released, stopName(start)) >= 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim::state().programRunning, 5000);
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
                if (drawnHere(control))
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(control, road))) << QString(control) << road;
    }
    void everyRoadSendsTheStop()
    {
        QFETCH(QString, control);
        QFETCH(QString, road);
        const bool onVirtualPanel = control == "jog" || control == "enable" || control == "start";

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
        // The press's answer first, as init() waits for the configured state: a release while
        // the enabling's "on" is still under way sends "off" once more after it.
        if (control == "enable")
            QTRY_VERIFY_WITH_TIMEOUT(!panelProxy()->safetyRequestPending(), 10000);
        QVERIFY(hold->property("held").toBool());
        QCOMPARE(stopCalls(control), QStringList());

        QQuickItem *hidden = nullptr;
        // Back to the start picture for the next row, whatever happens in this one.
        auto restore = qScopeGuard([&] {
            if (hidden)
                hidden->setVisible(true);
            hold->setEnabled(true);
            m_other.hide();
            if (control == "align")
                item("alignDialog")->setVisible(false);
            singleton()->setProperty("curWindowName", QStringLiteral("首页"));
        });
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
        const int stops = stopCalls(control).size();
        if (road != "released")
            QTest::mouseRelease(rootWindow(), Qt::LeftButton, {}, centreOf(hold));
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle() && !panelProxy()->safetyRequestPending(), 10000);
        QCOMPARE(stopCalls(control).size(), stops);
        QVERIFY(!controllerHolds(control));
    }
    // A refusal is said only until the same key's next start or stop is taken.  A start the
    // controller answered false (or a program start refused in programming mode), or a stop it
    // refused three times, is the message bar's newest line and a tip; the next press, with
    // the controller accepting, goes down, and neither the bar nor the tips hold the refusal
    // any more (the tips stay for minutes here: only the taken start can have taken them
    // away).  A refused stop gives way to "…已停止", the bar's newest line.
    void aRefusalGivesWayToTheNextTakenPress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("refusal");
        for (const char *control : {"jog", "backZero", "align", "start", "step"}) {
            if (!drawnHere(control))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, start answered false").arg(control)))
                << QString(control) << QStringLiteral("start answered false") << QStringLiteral("控制器未确认");
            QTest::newRow(qPrintable(QStringLiteral("%1, stop refused").arg(control)))
                << QString(control) << QStringLiteral("stop refused") << QString();
        }
        if (drawnHere("start"))
            QTest::newRow("start, programming mode") << QStringLiteral("start") << QStringLiteral("programming mode")
                                                     << QStringLiteral("编程模式下不允许运行");
    }
    void aRefusalGivesWayToTheNextTakenPress()
    {
        QFETCH(QString, control);
        QFETCH(QString, fault);
        QFETCH(QString, refusal);
        QObject *column = ShellTest::find(QStringLiteral("globalTipPopup"));
        QVERIFY(column);
        const int lifetime = column->property("infoLifetimeMs").toInt();
        column->setProperty("infoLifetimeMs", 600000);
        const auto restore = qScopeGuard([&] {
            column->setProperty("infoLifetimeMs", lifetime);
            sim::update([](sim::State &s) { s.debugMode = TarvixBusiness::Debug_Debugging; });
            sim::flush();
            while (column->property("tipCount").toInt() > 0)
                QMetaObject::invokeMethod(column, "removeTip", Q_ARG(QVariant, 0));
        });
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        // A row that fails half-way lets go of what it holds: the next rows start from rest.
        const auto letGo = qScopeGuard([hold] {
            if (hold->property("held").toBool())
                releaseOn(hold);
        });
        const bool stopRefused = fault == "stop refused";
        auto newest = [] { return ShellTest::barLines().value(ShellTest::barLines().size() - 1); };
        auto count = [](const QStringList &lines, const QString &part) { return lines.filter(part).size(); };
        const QString tag = QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                                .replace(QLatin1Char(','), QString());

        // The press the controller turns down.
        if (fault == "start answered false")
            sim::script(startName(control)).failNext(1).writeOutOnFailure();
        if (fault == "programming mode") {
            sim::update([](sim::State &s) { s.debugMode = TarvixBusiness::Debug_Programming; });
            sim::flush();
        }
        const QString said = stopRefused ? QStringLiteral("停止未被控制器接受") : refusal;
        const int before = count(ShellTest::barLines(), said);
        pressOn(hold);
        if (stopRefused) {
            QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
            sim::script(stopName(control)).failNext(3);
        }
        if (!stopRefused) {
            QTRY_VERIFY2_WITH_TIMEOUT(newest().contains(said), qPrintable(ShellTest::barLines().join(" | ")), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(count(ShellTest::tipTexts(), said) > 0, qPrintable(ShellTest::tipTexts().join(" | ")), 10000);
        }
        releaseOn(hold);
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        if (stopRefused) {
            // Taken at the fourth sending: its refusal goes, "…已停止" stands in its place.
            QTRY_VERIFY2_WITH_TIMEOUT(newest().endsWith(QStringLiteral("已停止")), qPrintable(ShellTest::barLines().join(" | ")),
                                      10000);
            QTRY_VERIFY2_WITH_TIMEOUT(count(ShellTest::barLines(), said) <= before, qPrintable(ShellTest::barLines().join(" | ")),
                                      10000);
            QTRY_VERIFY2_WITH_TIMEOUT(count(ShellTest::tipTexts(), said) == 0, qPrintable(ShellTest::tipTexts().join(" | ")),
                                      10000);
            QVERIFY(ShellTest::pictureWithBar(QStringLiteral("press_refusals/") + tag + QStringLiteral(".png")));
            return;
        }
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("press_refusals/") + tag + QStringLiteral("_refused.png")));

        // The same key again, the controller accepting: the start goes down and the refusal goes.
        sim::update([](sim::State &s) { s.debugMode = TarvixBusiness::Debug_Debugging; });
        sim::flush();
        const int starts = startCalls(control);
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(startCalls(control) == starts + 1, 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(count(ShellTest::barLines(), said) <= before, qPrintable(ShellTest::barLines().join(" | ")),
                                  10000);
        QTRY_VERIFY2_WITH_TIMEOUT(count(ShellTest::tipTexts(), said) == 0, qPrintable(ShellTest::tipTexts().join(" | ")), 10000);
        releaseOn(hold);
        QTRY_COMPARE_WITH_TIMEOUT(pendingStops(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!controllerHolds(control), 5000);
        QVERIFY2(count(ShellTest::barLines(), said) <= before, qPrintable(ShellTest::barLines().join(" | ")));
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("press_refusals/") + tag + QStringLiteral("_then_taken.png")));
    }

    // Last, since it ends the program's window: the program quits with a key held.  The held
    // press is released and its stop (refused once) taken, the enabling ended, and only then
    // is the link closed.
    void quittingWithAKeyHeldStopsFirst()
    {
        const QString control = isPC() ? QStringLiteral("jog") : QStringLiteral("backZero");
        QQuickItem *hold = showControl(control);
        QVERIFY(hold);
        pressOn(hold);
        QTRY_VERIFY_WITH_TIMEOUT(controllerHolds(control), 5000);
        sim::script(stopName(control)).failNext(2);
        const int before = callMark();
        m_shell.mainWindow()->requestQuit();   // the window's close button, SIGTERM and SIGINT go this way
        QTRY_VERIFY_WITH_TIMEOUT(callsFrom(before, "IConnection::closeConnection") == 1, 10000);
        // Everything the stop took came before the link's close.
        const std::vector<sim::Call> all = sim::calls();
        int closeAt = -1, lastStop = -1;
        for (std::size_t i = std::size_t(before); i < all.size(); ++i) {
            if (all[i].name == "IConnection::closeConnection" && closeAt < 0)
                closeAt = int(i);
            if (all[i].name == stopName(control))
                lastStop = int(i);
        }
        QVERIFY(lastStop >= 0 && lastStop < closeAt);
        QCOMPARE(callsFrom(before, stopName(control)), 3);   // refused twice, then taken
        QVERIFY(!controllerHolds(control));
        QVERIFY(violations().isEmpty());
    }
};

PENDARA_CHOSEN_QTEST_MAIN(TestHoldToRun)
#include "tst_HoldToRun.moc"
