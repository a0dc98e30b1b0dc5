#include "VirtualPanelProxy.h"

#include "LatestWish.h"
#include "PanelValues.h"
#include "WheelTarget.h"

#include <HoldToRunLine.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <Hardel/Device.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlAuthority.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMechUnitService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IParseService.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/ProjectHelper.h>
#include <TarvixBusiness/StatusChecks.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace {

constexpr unsigned long long kKeySwitchCheck = 0x210;

bool isManual(int mode)
{
    return mode == TarvixBusiness::DeviceMode_ManualLow || mode == TarvixBusiness::DeviceMode_ManualHigh;
}

// Runs the work once on the global pool and waits for it in a local event loop, without a
// waiting text of its own (the caller shows one).
template <typename F>
auto waitForWorker(F work) -> decltype(work())
{
    ++pendara::detail::waitDepth();
    pendara::PoolRun<decltype(work())> run(std::move(work));
    QFutureWatcher<decltype(work())> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(run.future());
    loop.exec();
    --pendara::detail::waitDepth();
    return run.result();
}

} // namespace

namespace {
// What the enabling's request answers when it failed with the link down (no controller code).
constexpr int kRefusedForWantOfLink = -91301;
// A refused or slow enabling or emergency stop is said until the controller takes the wish.
MessageKey enablingSaid() { return MessageKey("enabling"); }
MessageKey emergencySaid() { return MessageKey("emergencyStop"); }
MessageKey unitSwitchSaid() { return MessageKey("mechUnitSwitch"); }
// A change of the device mode that failed is said until a mode is shown again.
MessageKey deviceModeSaid() { return MessageKey("deviceMode"); }
} // namespace

VirtualPanelProxy::VirtualPanelProxy(QObject *parent)
    : GProxyBase(parent)
{
    m_title = pendaraTr("虚拟面板");
    engine()->rootContext()->setContextProperty(QStringLiteral("m_VPanel"), this);
    takeServices();
    relayControllerState();
    followLine();
    makeSafetyWishes();
    // Held controls end when the operator's attention leaves the window.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            releaseHeldControls();
    });
    makeKeyWorker();
    followDevice();
}

void VirtualPanelProxy::takeServices()
{
    using namespace TarvixBusiness;
    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    m_control = business<IControlService>(controller, Service_Control);
    m_monitor = business<IMonitor>(controller, Service_Monitor);
    m_jog = business<IJogService>(controller, Service_Jog);
    m_debugger = business<IDebuger>(controller, Service_Debuger);
    m_parse = business<IParseService>(controller, Service_Parse);
    m_project = business<IProject>(controller, Service_Project);
    m_mechUnit = business<IMechUnitService>(controller, Service_MechUnit);
    m_authority = business<IControlAuthority>(controller, Service_ControlAuthority);
}

// The controller's enabling, emergency-stop, run-mode, debug-mode and authority changes, to
// QML; the emergency stop's state is kept for the key, which asks the controller nothing.
void VirtualPanelProxy::relayControllerState()
{
    using namespace TarvixBusiness;
    if (m_monitor) {
        qRegisterMetaType<RunMode>("TarvixBusiness::RunMode");
        qRegisterMetaType<DebugMode>("TarvixBusiness::DebugMode");
        connect(m_monitor, &IMonitor::enableChanged, this, [this](bool on) {
            // The controller holds what the operator wished: what was said against it goes.
            if (m_enable && m_enable->wanted() == on)
                withdrawMessages(enablingSaid());
            emit sigEnableChanged(on);
        });
        connect(m_monitor, &IMonitor::emergencyChanged, this, &VirtualPanelProxy::onEmergencyChanged);
        connect(m_monitor, &IMonitor::runModeChanged, this, &VirtualPanelProxy::onRunModeChanged);
        connect(m_monitor, &IMonitor::initDataRefreshed, this, &VirtualPanelProxy::onInitDataRefreshed);
        if (m_debugger)
            connect(m_debugger, &IDebuger::debugModeChanged, this,
                    [this](DebugMode mode) { emit sigDebugModeChanged(int(mode)); });
    }
    if (m_authority) {
        qRegisterMetaType<CtrlAuthority>("TarvixBusiness::CtrlAuthority");
        connect(m_authority, &IControlAuthority::sigICtrlAuthorityChanged, this,
                &VirtualPanelProxy::onCtrlAuthorityChanged);
    }
}

// The program's one line of hold-to-run commands: it follows the link, and a stop it says
// is overdue raises the alarm.
void VirtualPanelProxy::followLine()
{
    using namespace TarvixBusiness;
    m_line = HoldToRunLine::instance();
    if (m_connection) {
        qRegisterMetaType<ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus");
        m_line->followLink(m_connection, ConnStatus_Connected, ConnStatus_NotConnected);
        // The keys' handlers read the link from here: they ask the controller nothing.
        m_linkHeard = m_connection->connectionStatus() == ConnStatus_Connected;
        connect(m_connection, &IConnection::connectionStatusChanged, this,
                [this](ControllerConnectionStatus status) { m_linkHeard = status == ConnStatus_Connected; });
    }
    connect(m_line, &HoldToRunLine::linkChanged, this, &VirtualPanelProxy::onLinkChanged);
    connect(m_line, &HoldToRunLine::stopOverdue, this, &VirtualPanelProxy::onStopOverdue);
}

// The enabling key's and the emergency stop's latest wishes, each on a thread of its own.
// Letting go of the enabling key is the safe wish, engaging the emergency stop too.
void VirtualPanelProxy::makeSafetyWishes()
{
    using namespace TarvixBusiness;
    if (!m_control)
        return;
    IControlService *control = m_control;
    IConnection *connection = m_connection;
    // A refusal for want of a link is told apart on the wish's own thread: the link's signal
    // may reach the panel only after the refusal.
    m_enable = new LatestWish(
        [control, connection](bool on) {
            const int code = control->setEnable(on);
            if (code != 0 && connection && connection->connectionStatus() != ConnStatus_Connected)
                return kRefusedForWantOfLink;
            return code;
        },
        false, this);
    m_emergency = new LatestWish([control](bool on) { return control->setEmergencyStop(on); }, true, this);
    connect(m_enable, &LatestWish::refused, this, &VirtualPanelProxy::onEnableRefused);
    connect(m_enable, &LatestWish::takenAfterRefusal, this,
            [] { popInfoMessage(enablingSaid(), ToPrintInfo | ToLog, pendaraTr("使能已取消")); });
    connect(m_enable, &LatestWish::overdue, this, &VirtualPanelProxy::onEnableOverdue);
    connect(m_emergency, &LatestWish::refused, this, &VirtualPanelProxy::onEmergencyRefused);
    connect(m_emergency, &LatestWish::takenAfterRefusal, this,
            [] { popInfoMessage(emergencySaid(), ToPrintInfo | ToLog, pendaraTr("急停已生效")); });
    connect(m_emergency, &LatestWish::overdue, this, &VirtualPanelProxy::onEmergencyOverdue);
}

// The worker of the hardware keys' questions (the unit key, the key switch): one at a time,
// their answers acted on here.
void VirtualPanelProxy::makeKeyWorker()
{
    m_keyWatcher = new QFutureWatcher<void>(this);
    connect(m_keyWatcher, &QFutureWatcherBase::finished, this, [this] {
        m_keyRun.waitForFinished();
        const KeyAnswer answer = m_keyAnswer ? std::move(*m_keyAnswer) : KeyAnswer();
        m_keyAnswer.reset();
        m_keyAsking = false;
        if (answer)
            answer();
        askNextForKey();
    });
}

// The pendant's device thread: the key switch, the unit key, the calibration notice, the wheel.
void VirtualPanelProxy::followDevice()
{
    if (std::shared_ptr<Device> device = Device::getInstance()) {
        device->createDeviceThread();
        connect(device.get(), SIGNAL(pressRunMode(int)), this, SLOT(onKswChangeMode(int)));
        connect(device.get(), SIGNAL(keyMechUnit()), this, SLOT(switchActiveMechUnit()));
        connect(device.get(), SIGNAL(completeCalibrateSignal()), this, SLOT(onCompleteCalibrateSignal()));
        connect(device.get(), SIGNAL(wheelEvent(int)), this, SLOT(onWheelEvent(int)));
    }
}

// The line names the motion ("回零"); what the controller has not taken is its stop.
void VirtualPanelProxy::onStopOverdue(const QString &what, bool refused)
{
    const QString stop = what + pendaraTr("停止");
    setAlarmFact(QStringLiteral("stop ") + what,
                 (refused ? pendaraTr("控制器未接受{}，正在重新发送。") : pendaraTr("控制器未回答{}，仍在等待。"))
                     .replace(QStringLiteral("{}"), stop));
    endEnablingForAlarm();
    if (m_enable && lastSafeStepDue(*m_line, *m_enable) && linkUp())
        engageEmergencyForAlarm();
    else
        showAlarm();
}

// The answer codes go to the log; the operator reads what happened.  Without a link the
// enabling's release cannot reach the controller, whose watchdog ends the enabling itself:
// the operator was told of the lost link, not of a refusal, and the release goes out again,
// counted anew, when the link returns.
void VirtualPanelProxy::onEnableRefused(bool on, int code)
{
    writeLog<spdlog::level::warn>("VirtualPanelProxy, enable {} refused: {}", on, code);
    if (on)
        popErrorMessage(enablingSaid(), ToPrintInfo | ToLog | ToTip, pendaraTr("Setting enable failed"));
    else if (linkUp() && code != kRefusedForWantOfLink)
        popErrorMessage(enablingSaid(), ToPrintInfo | ToLog | ToTip,
                        pendaraTr("控制器未接受取消使能，机器人可能仍在运动，正在重新发送取消使能"));
}

// The enabling's end not taken either: the emergency stop is the last safe step the pendant
// can take by itself.  It is requested only with a motion stop overdue as well: a slow "off"
// with nothing moving is said as slow and sent until taken.
void VirtualPanelProxy::onEnableOverdue(bool, bool refused)
{
    if (!linkUp())
        return;
    writeLog<spdlog::level::err>("VirtualPanelProxy, the enabling's end not taken for a second ({})",
                                 refused ? "refused" : "not answered");
    if (lastSafeStepDue(*m_line, *m_enable)) {
        engageEmergencyForAlarm();
        return;
    }
    if (!refused) {
        popWarningMessage(enablingSaid(), ToPrintInfo | ToLog | ToTip, pendaraTr("控制器回答取消使能较慢，仍在等待"));
        return;
    }
    // Refused: the enabling may stay on, the operator must know; nothing moves, so the
    // pendant leaves the emergency stop to them.
    setAlarmFact(QStringLiteral("enable"), pendaraTr("控制器未接受取消使能，使能可能仍然有效。"));
    showAlarm();
}

// Without a link the request could not reach the controller: said so, not as a refusal; it
// goes out again, counted anew, when the link returns.
void VirtualPanelProxy::onEmergencyRefused(bool on, int code)
{
    writeLog<spdlog::level::warn>("VirtualPanelProxy, emergency stop {} refused: {}", on, code);
    // The key still shows the controller's state: with nothing else under way, the next tap
    // acts on that, not on the wish refused.
    if (!emergencyRequestPending())
        m_emergencyHeard = m_emergencyReported;
    if (on && !linkUp())
        popErrorMessage(emergencySaid(), ToPrintInfo | ToLog | ToTip,
                        pendaraTr("与控制器的连接已断开，急停请求未送达，连接恢复后立即发送"));
    else if (on)
        popErrorMessage(emergencySaid(), ToPrintInfo | ToLog | ToTip,
                        pendaraTr("控制器未接受急停，机器人可能仍在运动，正在重新发送急停"));
    else
        popErrorMessage(emergencySaid(), ToPrintInfo | ToLog | ToTip, pendaraTr("Setting emergency failed"));
}

void VirtualPanelProxy::onEmergencyOverdue(bool, bool refused)
{
    writeLog<spdlog::level::err>("VirtualPanelProxy, the emergency stop not taken for a second");
    setAlarmFact(QStringLiteral("emergency"), !linkUp() ? pendaraTr("与控制器的连接已断开，急停请求未送达。")
                                              : refused ? pendaraTr("控制器未接受急停请求，正在重新发送。")
                                                        : pendaraTr("控制器未回答急停请求，仍在等待。"));
    endEnablingForAlarm();
    showAlarm();
}

void VirtualPanelProxy::onEmergencyChanged(bool on)
{
    m_emergencyHeard = m_emergencyReported = on ? 1 : 0;
    if (m_emergency && m_emergency->wanted() == on)
        withdrawMessages(emergencySaid());
    emit sigEmergencyChanged(on);
    // Released at the controller: the pendant's emergency stop holds no more.
    if (!on)
        m_emergencyForAlarm = false;
    // The emergency stop the pendant asked for holds now: the open alarm says so.
    else if (m_emergencyForAlarm && !m_alarmFacts.empty())
        showAlarm();
}

VirtualPanelProxy::~VirtualPanelProxy()
{
    releaseHeldControls();
    // The stops leave while the controller is still there: the line itself goes only with
    // the application, after the controller's own shutdown.
    m_line->drain(HoldToRunLine::kStopsAtExitMs);
    // The enabling held as the panel goes is dropped here, without waiting for a worker.
    if (m_control && m_enable && m_enable->wanted())
        m_control->setEnable(false);
    if (std::shared_ptr<Device> device = Device::getInstance()) {
        disconnect(device.get(), SIGNAL(pressRunMode(int)), this, SLOT(onKswChangeMode(int)));
        disconnect(device.get(), SIGNAL(keyMechUnit()), this, SLOT(switchActiveMechUnit()));
        disconnect(device.get(), SIGNAL(completeCalibrateSignal()), this, SLOT(onCompleteCalibrateSignal()));
    }
    m_connection = nullptr;
    m_control = nullptr;
    m_monitor = nullptr;
    m_jog = nullptr;
    m_debugger = nullptr;
    m_parse = nullptr;
    m_project = nullptr;
    m_mechUnit = nullptr;
    m_authority = nullptr;
}

bool VirtualPanelProxy::linkUp() const
{
    return m_connection && m_linkHeard;
}

bool VirtualPanelProxy::ready() const
{
    return m_control && m_monitor && m_debugger && m_parse && m_project && m_connection
        && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected;
}

int VirtualPanelProxy::pendingStopCount() const
{
    return m_line->pendingStops();
}

bool VirtualPanelProxy::isStartHeld() const
{
    return m_runPress && m_line->isHeld(m_runPress);
}

int VirtualPanelProxy::heldJogCount() const
{
    int held = 0;
    for (const auto &key : m_heldJogs)
        held += m_line->isHeld(key.second) ? 1 : 0;
    return held;
}

// A stop (or the emergency stop) not taken a second after it was due: the standard safe
// step is to end the enabling (enabling off stops the motion on any controller), and the
// operator must know at once, in words, that the robot may still be moving.  The stop goes
// on being sent.  The box says what is true: the enabling's end asked for, taken, or not.
void VirtualPanelProxy::endEnablingForAlarm()
{
    if (!m_enable)
        return;
    if (m_enable->wanted() || !m_enable->pending() || !m_enableEndedForAlarm) {
        m_enableEndedForAlarm = true;
        m_enable->want(false);
    }
    if (m_enable->pending())
        setAlarmFact(QStringLiteral("enable"), pendaraTr("已请求取消使能。"));
}

// The last safe step the pendant can take by itself: a motion stop overdue and the
// enabling's end not taken either.
void VirtualPanelProxy::engageEmergencyForAlarm()
{
    setAlarmFact(QStringLiteral("enable"), m_enable && m_enable->refusedNow()
                                               ? pendaraTr("控制器未接受取消使能，使能可能仍然有效；已请求急停。")
                                               : pendaraTr("控制器未回答取消使能，使能可能仍然有效；已请求急停。"));
    if (m_emergency) {
        m_emergencyForAlarm = true;
        m_emergency->want(true);
    }
    showAlarm();
}

bool VirtualPanelProxy::pendantEmergencyHolds() const
{
    return m_emergencyForAlarm && m_emergency && m_emergency->wanted() && m_emergencyHeard == 1;
}

void VirtualPanelProxy::setAlarmFact(const QString &key, const QString &text)
{
    // The facts of an alarm that is over (every stop taken, the safety requests settled)
    // make way for the new one's.
    const QStringList overdue = m_line->overdueStops();
    const bool stopsOver = overdue.isEmpty()
        || (overdue.size() == 1 && key == QStringLiteral("stop ") + overdue.first());
    if (stopsOver && !(m_enable && m_enable->pending()) && !(m_emergency && m_emergency->pending()))
        m_alarmFacts.clear();
    for (auto &fact : m_alarmFacts) {
        if (fact.first == key) {
            fact.second = text;
            return;
        }
    }
    m_alarmFacts.emplace_back(key, text);
}

void VirtualPanelProxy::showAlarm()
{
    // Stops taken since the last alarm are no longer facts.
    const QStringList overdue = m_line->overdueStops();
    QStringList lines;
    std::vector<std::pair<QString, QString>> kept;
    for (auto fact : m_alarmFacts) {
        if (fact.first.startsWith(QStringLiteral("stop ")) && !overdue.contains(fact.first.mid(5)))
            continue;
        // What was asked for and is taken now is said as done.
        if (fact.first == QStringLiteral("enable") && m_enable && !m_enable->pending() && !m_enable->wanted())
            fact.second = pendaraTr("使能已取消。");
        if (fact.first == QStringLiteral("emergency") && m_emergency && !m_emergency->pending())
            continue;
        kept.push_back(fact);
        lines << fact.second;
    }
    m_alarmFacts = std::move(kept);
    // Once the pendant's own emergency stop holds, the box no longer asks for it: it says
    // that it holds and what to check.
    const bool engaged = pendantEmergencyHolds();
    const QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n')
                       + (engaged ? pendaraTr("示教器已触发急停。请确认机器人已停止，并检查控制器为何未接受停止。")
                                  : pendaraTr("机器人可能仍在运动，请立即按下急停！"));
    popErrorMessage(ToPrintInfo | ToLog, "{}", lines.join(QLatin1Char(' ')));
    emit sigHoldToRunAlarm(engaged ? pendaraTr("示教器已触发急停") : pendaraTr("机器人可能仍在运动"), text, engaged);
}

bool VirtualPanelProxy::safetyRequestPending() const
{
    return (m_enable && m_enable->pending()) || emergencyRequestPending();
}

bool VirtualPanelProxy::emergencyRequestPending() const
{
    return m_emergency && m_emergency->pending();
}

void VirtualPanelProxy::onLinkChanged(bool up, int ended)
{
    if (up) {
        // The line sends the stops that could not reach the controller; the enabling's
        // release goes out too, its clock counted anew.
        if (m_enable && !m_enable->wanted() && m_enable->pending())
            m_enable->restartClock();
        if (m_emergency && m_emergency->wanted() && m_emergency->pending())
            m_emergency->restartClock();
        return;
    }
    // The controller's watchdog stops the motion; every held press ended on the line (it
    // says so), and a new press is needed once the link is back.
    const bool enabling = m_enable && m_enable->wanted();
    releaseHeldControls();
    if (enabling)
        m_enable->want(false);
    if (enabling && ended == 0)
        popWarningMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("与控制器的连接已断开，按下的按键已结束，请重新按下"));
}

void VirtualPanelProxy::releaseForExit(int ms)
{
    QElapsedTimer clock;
    clock.start();
    releaseHeldControls();
    // The presses of the other pages too (back to zero, align, moves to a point).
    m_line->releaseAll();
    if (m_enable && (m_enable->wanted() || m_enable->pending()))
        m_enable->want(false);
    if (!linkUp() || !m_line->linkUp()) {
        writeLog<spdlog::level::warn>("VirtualPanelProxy, the program ends without a link: the controller's watchdog stops");
        return;
    }
    m_line->drain(ms, true);
    const bool enablingEnded = !m_enable || m_enable->drain(int(std::max<qint64>(0, ms - clock.elapsed())));
    for (const QString &what : m_line->untakenStops())
        writeLog<spdlog::level::err>("VirtualPanelProxy, at the end {} stop not taken by the controller", what.toStdString());
    if (!enablingEnded)
        writeLog<spdlog::level::err>("VirtualPanelProxy, at the end the enabling's end not taken by the controller");
    writeLog<spdlog::level::info>("VirtualPanelProxy, held controls released for the end in {} ms", clock.elapsed());
}

// --- enabling switch and emergency stop --------------------------------------------------

bool VirtualPanelProxy::setEnable(bool enable)
{
    // The release is kept even without a link: it goes out as soon as the controller can
    // take it.  A press without a link is refused, and never silently.
    if (!m_enable || (enable && !(m_monitor && linkUp()))) {
        popErrorMessage(enablingSaid(), ToPrintInfo | ToLog | ToTip, pendaraTr("控制器未连接，使能操作未执行"));
        return false;
    }
    // The enabling was ended because a stop was not taken: not again while it is still not.
    const QStringList overdue = m_line->overdueStops();
    if (enable && !overdue.isEmpty()) {
        popErrorMessage(enablingSaid(), ToPrintInfo | ToLog | ToTip, pendaraTr("使能未执行: 控制器仍未接受{}停止，机器人可能仍在运动"),
                        overdue.join(QStringLiteral("、")));
        return false;
    }
    if (enable)
        m_enableEndedForAlarm = false;
    m_enable->want(enable);
    return true;
}

bool VirtualPanelProxy::getEnable()
{
    return ready() && m_monitor->isEnabled();
}

bool VirtualPanelProxy::setEmergency(bool state)
{
    // Engaging is kept without a link as well and sent when the controller can take it.
    if (!m_emergency || (!state && !linkUp())) {
        popErrorMessage(emergencySaid(), ToPrintInfo | ToLog | ToTip, pendaraTr("控制器未连接，急停操作未执行"));
        return false;
    }
    m_emergency->want(state);
    m_emergencyHeard = state ? 1 : 0;
    if (!state)
        m_emergencyForAlarm = false;
    return true;
}

bool VirtualPanelProxy::getEmergency()
{
    return ready() && m_monitor->isEmergencyStop();
}

bool VirtualPanelProxy::toggleEmergency()
{
    // Asks the controller nothing: a query that hangs would hold the engaging back.  While
    // a request is under way the wish holds (the controller's state is old then), else the
    // state last heard or wished; unknown, the key engages.
    bool engaged = false;
    if (m_emergency && m_emergency->pending())
        engaged = m_emergency->wanted();
    else
        engaged = m_emergencyHeard == 1;
    // The emergency stop the pendant engaged as its last safe step is not undone by one tap
    // while a stop is still overdue: the operator confirms a box that says it is released.
    const QStringList overdue = m_line->overdueStops();
    if (engaged && m_emergencyForAlarm && !overdue.isEmpty()) {
        emit sigEmergencyReleaseToConfirm(
            pendaraTr("示教器因{}停止未被控制器接受而触发了急停，该停止仍未被接受，机器人可能仍在运动。点击“确定”将解除急停。")
                .replace(QStringLiteral("{}"), overdue.join(QStringLiteral("、"))));
        return false;
    }
    return setEmergency(!engaged);
}

bool VirtualPanelProxy::releaseEmergencyConfirmed()
{
    writeLog<spdlog::level::warn>("VirtualPanelProxy, the operator confirmed the release of the pendant's emergency stop");
    return setEmergency(false);
}

// --- device mode ------------------------------------------------------------------------

// The mode key and the key switch's answer: the mode is read and set on a worker, in turn with
// the other hardware keys, and the panel shows the new mode when the answer is back.  True
// once on its way; false without a link.
bool VirtualPanelProxy::setModeToManualLow()
{
    constexpr int target = TarvixBusiness::DeviceMode_ManualLow;
    if (!m_control || !linkUp())
        return false;
    TarvixBusiness::IControlService *control = m_control;
    askForKey([this, control]() -> KeyAnswer {
        int current = 0;
        const int read = control->deviceMode(&current);
        const int set = read == 0 && current != target ? control->setDeviceMode(target) : 0;
        return [this, read, current, set] {
            if (read != 0) {
                // Without the current mode nothing is known to have changed.
                popErrorMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("读取设备模式失败，未切换模式: {}"), read);
                return;
            }
            if (set != 0) {
                writeLog<spdlog::level::warn>("VirtualPanelProxy::setModeToManualLow, refused: {}", set);
                return;
            }
            // Between the manual modes the run mode stays: no signal of the controller's tells it.
            if (current != target && isManual(current))
                showDeviceMode(target);
        };
    });
    return true;
}
bool VirtualPanelProxy::setModeToManualHigh() { return changeDeviceMode(TarvixBusiness::DeviceMode_ManualHigh); }
bool VirtualPanelProxy::setModeToAuto() { return changeDeviceMode(TarvixBusiness::DeviceMode_Auto); }

bool VirtualPanelProxy::changeDeviceMode(int target)
{
    if (!ready())
        return false;
    // The mode is read and set on the worker, under the confirmed dialog's wait: the panel's
    // thread asks the controller nothing itself.
    struct Answer {
        int read = 0;
        int current = 0;
        int set = 0;
    };
    TarvixBusiness::IControlService *control = m_control;
    const Answer answer = runAndWait([control, target] {
        Answer a;
        a.read = control->deviceMode(&a.current);
        if (a.read == 0 && a.current != target)
            a.set = control->setDeviceMode(target);
        return a;
    }, "Wait");
    if (answer.read != 0) {
        // Without the current mode nothing is known to have changed: no success.
        popErrorMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("读取设备模式失败，未切换模式: {}"), answer.read);
        return false;
    }
    if (answer.current == target)
        return true;
    if (answer.set != 0)
        return false;
    // Between the manual modes the run mode stays: no signal of the controller's tells it.
    if (isManual(answer.current) && isManual(target))
        showDeviceMode(target);
    return true;
}

int VirtualPanelProxy::getDeviceMode()
{
    if (!ready())
        return 1;
    int mode = 0;
    return m_control->deviceMode(&mode) == 0 ? mode : 1;
}

int VirtualPanelProxy::controllerParseProject(bool isPrint)
{
    if (!m_parse || !m_project || !m_connection)
        return -1;
    TarvixBusiness::IParseService *parse = m_parse;
    TarvixBusiness::IProject *project = m_project;
    TarvixBusiness::IConnection *connection = m_connection;
    const int result = waitForWorker([parse, project, connection]() -> int {
        if (connection->connectionStatus() != TarvixBusiness::ConnStatus_Connected)
            return -1;
        int needed = 1;
        if (const int answer = parse->parseNeeded(&needed))
            return answer;
        if (needed == 0)
            return 0;
        if (const int answer = project->parseReadiness())
            return answer;
        const std::string folder = TarvixBusiness::ProjectHelper::ControllerActiveProjectFolder(project->activeProjectName());
        TarvixBusiness::ParseRequest request{};
        request.bytes[15] = 2;
        return parse->triggerProjectParse(folder, &request);
    });
    if (result != 0 && isPrint)
        popErrorMessage(deviceModeSaid(), ToPrintInfo, pendaraTr("切换模式失败"));
    return result;
}

void VirtualPanelProxy::onRunModeChanged(TarvixBusiness::RunMode runMode)
{
    if (runMode != TarvixBusiness::RunMode_Manual && runMode != TarvixBusiness::RunMode_Auto)
        return;
    if (!m_control)
        return;
    if (!m_connection || m_connection->connectionStatus() == TarvixBusiness::ConnStatus_NotConnected) {
        m_lastDeviceMode = 1;
        emit sigModeToManualLow(false);
        return;
    }
    int mode = 0;
    if (m_control->deviceMode(&mode) != 0)
        return;
    showDeviceMode(mode);
}

void VirtualPanelProxy::showDeviceMode(int mode)
{
    if (mode == m_lastDeviceMode)
        return;
    m_lastDeviceMode = mode;
    if (mode == TarvixBusiness::DeviceMode_ManualHigh && m_jog)
        m_jog->setJogSpeed(1, 0);
    switch (mode) {
    case 0: popErrorMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("未知运行模式: DEV_MODE_UNKNOW")); break;
    case 1:
        emit sigModeToManualLow(false);
        popInfoMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("手动低速模式"));
        break;
    case 2:
        popInfoMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("手动高速模式"));
        emit sigModeToManualHigh(false);
        break;
    case 3:
        popInfoMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("自动模式"));
        emit sigModeToAuto(false);
        break;
    default: popErrorMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("未知运行模式: {}"), mode); break;
    }
}

void VirtualPanelProxy::onInitDataRefreshed(bool)
{
    if (!ready())
        return;
    emit sigEnableChanged(m_monitor->isEnabled());
    const bool emergency = m_monitor->isEmergencyStop();
    m_emergencyHeard = m_emergencyReported = emergency ? 1 : 0;
    emit sigEmergencyChanged(emergency);
    onRunModeChanged(m_monitor->runMode());
}

void VirtualPanelProxy::onCtrlAuthorityChanged(TarvixBusiness::CtrlAuthority authority)
{
    if (authority != TarvixBusiness::TEACHPAD)
        emit sigCloseChangeModePopup();
}

void VirtualPanelProxy::askForKey(KeyQuestion question)
{
    m_keyQuestions.push_back(std::move(question));
    askNextForKey();
}

void VirtualPanelProxy::askNextForKey()
{
    if (m_keyAsking || m_keyQuestions.empty())
        return;
    m_keyAsking = true;
    auto answer = std::make_shared<KeyAnswer>();
    m_keyAnswer = answer;
    m_keyRun = pendara::PoolRun<void>([question = std::move(m_keyQuestions.front()), answer] { *answer = question(); });
    m_keyQuestions.pop_front();
    m_keyWatcher->setFuture(m_keyRun.future());
}

void VirtualPanelProxy::onKswChangeMode(int mode)
{
    std::shared_ptr<Device> device = Device::getInstance();
    if (!device || !device->isInitFinished())
        return;
    // The state check and the device mode are asked on a worker: a query that hangs holds
    // neither the window nor the other keys.
    TarvixBusiness::IControlService *control = m_control;
    askForKey([this, control, mode]() -> KeyAnswer {
        const bool allowed = TarvixBusiness::StatusChecks::getInstance().check(kKeySwitchCheck, false);
        int current = 0;
        const int answer = control ? control->deviceMode(&current) : 0;
        return [this, mode, allowed, control, current, answer] {
            if (!allowed) {
                // The turn is not honoured: say so when the switch now disagrees with the mode.
                if (control && answer == 0 && mode >= 1 && mode <= 3 && current != mode) {
                    writeLog<spdlog::level::warn>("VirtualPanelProxy::onKswChangeMode, refused, key {} mode {}", mode,
                                                  current);
                    emit sigKeySwitchAndDeviceModeDiff();
                }
                return;
            }
            if (answer < 0)
                writeLog<spdlog::level::warn>("VirtualPanelProxy::onKswChangeMode, GetDeviceMode failed, ret={}", answer);
            if (current == mode)
                emit sigKeySwitchAndDeviceModeSame();
            switch (mode) {
            case 1: emit sigModeToManualLow(true); break;
            case 2: emit sigModeToManualHigh(true); break;
            case 3: emit sigModeToAuto(true); break;
            case 0: popErrorMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("未知运行模式: DEV_MODE_UNKNOW")); break;
            default: popErrorMessage(deviceModeSaid(), ToPrintInfo | ToLog, pendaraTr("未知运行模式: {}"), mode); break;
            }
        };
    });
}

// --- jog keys ---------------------------------------------------------------------------

int VirtualPanelProxy::axisCodeOf(JogKey key, int robotType, int jogCoordinate)
{
    switch (key) {
    case KeyX: return 1;
    case KeyY: return 2;
    case KeyZ: return 3;
    case KeyB: return 5;
    case KeyA:
    case KeyC: {
        const bool jointOrder = robotType == 4 || robotType == 4110 || jogCoordinate == TarvixBusiness::Coord_Joint;
        return (key == KeyA) == jointOrder ? 4 : 6;
    }
    }
    return 1;
}

namespace {

// Why the controller refused a jog press, asked on the line's worker after the refusal; an
// empty text when the robot moves all the same.
QString jogRefusal(TarvixBusiness::IConnection *connection, TarvixBusiness::IMonitor *monitor,
                   TarvixBusiness::IControlService *control, TarvixBusiness::IJogService *jog)
{
    using namespace TarvixBusiness;
    if (!connection || connection->connectionStatus() != ConnStatus_Connected)
        return pendaraTr("控制器未连接");
    int movingNow = 0;
    if (jog && jog->movingState(&movingNow) == 0 && movingNow == 1)
        return QString();
    if (monitor && monitor->isEmergencyStop())
        return pendaraTr("急停中");
    if (control) {
        int mode = 0;
        if (control->deviceMode(&mode) == 0 && !isManual(mode))
            return pendaraTr("非手动模式");
    }
    if (monitor && !monitor->isEnabled())
        return pendaraTr("未使能，请按住使能键");
    return pendaraTr("控制器拒绝了点动，原因未报告");
}

} // namespace

bool VirtualPanelProxy::jogKey(JogKey key, int direction, bool isDown)
{
    if (!m_jog)
        return false;
    const int id = int(key) * 2 + direction;
    if (isDown) {
        const auto held = m_heldJogs.find(id);
        if (held != m_heldJogs.end() && m_line->isHeld(held->second))
            return true;   // this key already moves; a repeated press sends nothing
        const Services c = services();
        auto refusal = std::make_shared<QString>();
        // The axis code is asked on the line's worker before the jog goes out: the press asks
        // the controller nothing on the panel's thread, and a release during the questions
        // sends nothing.
        auto axis = std::make_shared<int>(0);
        HoldToRunLine::Press press;
        // Keys that send the same axis code share one press: the stop of one would end the
        // other's motion.  A and C send 4 or 6 by the coordinate system: one key for both.
        press.key = HoldToRunKey::jogAxis(key == KeyA || key == KeyC ? 4 : axisCodeOf(key, 0, Coord_Unknown));
        press.what = pendaraTr("点动");
        press.ask = [=] {
            *axis = axisCodeOf(key, c.monitor ? c.monitor->robotType() : 0,
                               c.monitor ? int(c.monitor->jogCoordinate()) : Coord_Unknown);
            return QString();
        };
        press.start = [=] {
            if (c.jog->jog(*axis, direction, true))
                return true;
            *refusal = jogRefusal(c.connection, c.monitor, c.control, c.jog);
            return false;
        };
        press.stop = [c, axis, direction] { return c.jog->jog(*axis, direction, false); };
        press.owner = this;
        // Kept whatever the answer: a controller that moved and answered false still gets
        // its stop at the release.
        const QString pressKey = press.key;
        press.answered = [refusal, pressKey](bool ok) {
            if (ok)
                return;
            if (refusal->isEmpty())
                HoldToRunLine::sayStartNotConfirmed(pressKey, pendaraTr("点动"));   // the robot moves all the same
            else
                HoldToRunLine::sayStartRefused(pressKey, pendaraTr("点动未执行: {}").replace(QStringLiteral("{}"), *refusal));
        };
        const int token = m_line->press(std::move(press));
        if (!token) {
            m_heldJogs.erase(id);
            return false;
        }
        m_heldJogs[id] = token;
        return true;
    }
    const auto held = m_heldJogs.find(id);
    if (held == m_heldJogs.end())
        return true;   // never pressed, or refused
    const int token = held->second;
    m_heldJogs.erase(held);
    // Ended already (focus or link lost): its stop is sent or pending, and the line does
    // nothing more.
    m_line->release(token);
    return true;
}

bool VirtualPanelProxy::moveXPostive(bool isDown) { return jogKey(KeyX, 0, isDown); }
bool VirtualPanelProxy::moveXReverse(bool isDown) { return jogKey(KeyX, 1, isDown); }
bool VirtualPanelProxy::moveYPostive(bool isDown) { return jogKey(KeyY, 0, isDown); }
bool VirtualPanelProxy::moveYReverse(bool isDown) { return jogKey(KeyY, 1, isDown); }
bool VirtualPanelProxy::moveZPostive(bool isDown) { return jogKey(KeyZ, 0, isDown); }
bool VirtualPanelProxy::moveZReverse(bool isDown) { return jogKey(KeyZ, 1, isDown); }
bool VirtualPanelProxy::moveAPostive(bool isDown) { return jogKey(KeyA, 0, isDown); }
bool VirtualPanelProxy::moveAReverse(bool isDown) { return jogKey(KeyA, 1, isDown); }
bool VirtualPanelProxy::moveBPostive(bool isDown) { return jogKey(KeyB, 0, isDown); }
bool VirtualPanelProxy::moveBReverse(bool isDown) { return jogKey(KeyB, 1, isDown); }
bool VirtualPanelProxy::moveCPostive(bool isDown) { return jogKey(KeyC, 0, isDown); }
bool VirtualPanelProxy::moveCReverse(bool isDown) { return jogKey(KeyC, 1, isDown); }

void VirtualPanelProxy::releaseHeldControls()
{
    const std::map<int, int> held = std::move(m_heldJogs);
    m_heldJogs.clear();
    for (const auto &key : held)
        m_line->release(key.second);
    if (m_runPress)
        releaseStartKey(false);
}

// --- program start, step and stop ---------------------------------------------------------

namespace {

// What a start or step press did, filled on the line's worker and read by its stop there
// and, after the answer, on the panel's thread.
struct RunPress {
    enum Kind { None, Debug, Automatic, Programming };
    Kind kind = None;
    int answer = 0;
    int recoveryCase = -1;
};

// The program stop as the stop key sends it: the debug run's or the automatic run's stop,
// by the run mode, with the control authority's stop flag.  `programming` is set when no
// program can run, and nothing is sent.
bool authorityStopFlag(TarvixBusiness::IControlAuthority *authority)
{
    uint8_t flag = 2;
    if (authority)
        authority->stopFlag(&flag);
    return flag == 1;
}

int sendProgramStop(TarvixBusiness::IDebuger *debugger, TarvixBusiness::IMonitor *monitor,
                    TarvixBusiness::IControlAuthority *authority, TarvixBusiness::IControlService *control,
                    bool *programming = nullptr)
{
    const bool stopFlag = authorityStopFlag(authority);
    const int runMode = monitor->runMode();
    if (debugger->debugMode() == TarvixBusiness::Debug_Debugging && runMode != TarvixBusiness::RunMode_Auto)
        return debugger->stopDebugRun(stopFlag, true);
    if (runMode == TarvixBusiness::RunMode_Auto)
        return debugger->stopAutoRun(stopFlag, true);
    // The mode queries have no failure of their own: refused, they read as the programming
    // mode in manual.  A program running then says the reading is wrong, and the stop goes out
    // all the same: the automatic run's when the device mode reads automatic.
    if (monitor->isProgramRunning() != 0) {
        int mode = 0;
        const bool automatic = control && control->deviceMode(&mode) == 0 && mode == TarvixBusiness::DeviceMode_Auto;
        writeLog<spdlog::level::warn>("VirtualPanelProxy, the modes read as programming while a program runs: "
                                      "the {} run's stop goes out", automatic ? "automatic" : "debug");
        return automatic ? debugger->stopAutoRun(stopFlag, true) : debugger->stopDebugRun(stopFlag, true);
    }
    if (programming)
        *programming = true;
    return 0;
}

} // namespace

int VirtualPanelProxy::pressRun(bool forward)
{
    if (!m_debugger || !m_monitor)
        return -1;
    if (isStartHeld())
        return 0;   // the run this key started still waits for the release
    const Services c = services();
    auto run = std::make_shared<RunPress>();
    HoldToRunLine::Press press;
    press.key = HoldToRunKey::programRun();
    press.what = forward ? pendaraTr("单步运行") : pendaraTr("程序运行");
    // The run and debug modes are asked before the start goes out: a release meanwhile sends
    // nothing.
    press.ask = [=] {
        if (forward)
            return QString();
        const int runMode = c.monitor->runMode();
        if (c.debugger->debugMode() == TarvixBusiness::Debug_Debugging && runMode != TarvixBusiness::RunMode_Auto)
            run->kind = RunPress::Debug;
        else if (runMode == TarvixBusiness::RunMode_Auto)
            run->kind = RunPress::Automatic;
        else
            run->kind = RunPress::Programming;
        return run->kind == RunPress::Programming ? pendaraTr("编程模式下不允许运行") : QString();
    };
    press.start = [=] {
        int recoveryCase = -1;
        if (forward) {
            run->kind = RunPress::Debug;
            run->answer = c.debugger->step(&recoveryCase);
        } else if (run->kind == RunPress::Debug) {
            run->answer = c.debugger->startDebugRun(&recoveryCase);
        } else {
            run->answer = c.debugger->startAutoRun(&recoveryCase);
        }
        run->recoveryCase = recoveryCase;
        return run->answer == 0;
    };
    // The release stops, in hold-to-run mode, the run this press started (also one whose
    // start was answered with a failure), and nothing else.
    press.stop = [=] {
        if (run->kind == RunPress::None)
            return true;
        if (forward) {
            const int state = c.monitor->startBackState();
            if (state == 1 || state == 3)
                return true;
        } else {
            int mode = 0;
            if (c.control && c.control->deviceMode(&mode) == 0 && mode == TarvixBusiness::DeviceMode_Auto)
                return true;
        }
        // A release mode that cannot be read is asked again with the next sending: the stop
        // is never dropped for want of an answer.
        int releaseMode = 0;
        if (c.debugger->startReleaseMode(&releaseMode) != 0)
            return false;
        if (releaseMode != 0)
            return true;
        if (forward)
            return sendProgramStop(c.debugger, c.monitor, c.authority, c.control) == 0;
        // The run this press started, as its questions found it: asked again, a mode that
        // cannot be read would pass for the programming mode and the stop would go unsent.
        const bool stopFlag = authorityStopFlag(c.authority);
        return (run->kind == RunPress::Debug ? c.debugger->stopDebugRun(stopFlag, true)
                                             : c.debugger->stopAutoRun(stopFlag, true)) == 0;
    };
    // The press returns at once; its answer (the trajectory-recovery case, a refusal) comes
    // back as a signal.  No input handler waits: a release delivered inside its press's
    // delivery would be lost.
    press.owner = this;
    press.answered = [this, run, forward](bool) {
        int result = run->recoveryCase;
        if (run->answer != 0) {
            // What the press sent is still held: its release sends the stop.
            HoldToRunLine::sayStartNotConfirmed(HoldToRunKey::programRun(), forward ? pendaraTr("单步运行") : pendaraTr("程序运行"));
            result = forward ? run->answer : -99;
        }
        emit sigStartAnswered(forward, result);
    };
    // Refused in its turn (its key's stop still not taken, no program can run): nothing went
    // out.
    press.notSent = [this, run, forward] {
        emit sigStartAnswered(forward, run->kind == RunPress::Programming ? 0 : forward ? -1 : -99);
    };
    m_runPress = m_line->press(std::move(press));
    if (!m_runPress)
        return forward ? -1 : -99;
    return 0;
}

int VirtualPanelProxy::startRun()
{
    return pressRun(false);
}

int VirtualPanelProxy::nextStep()
{
    return pressRun(true);
}

int VirtualPanelProxy::releaseStartKey(bool)
{
    if (!m_runPress)
        return 0;
    const int press = m_runPress;
    m_runPress = 0;
    m_line->release(press);
    return 0;
}

int VirtualPanelProxy::stopRun()
{
    if (!m_debugger || !m_monitor)
        return -1;
    // A held start ends here; the stop key's own stop follows it and stops whatever runs.
    if (m_runPress)
        releaseStartKey(false);
    const Services c = services();
    HoldToRunLine *line = m_line;
    m_line->stopNow(HoldToRunKey::programRun(), pendaraTr("程序"), [c, line] {
        bool programming = false;
        const int answer = sendProgramStop(c.debugger, c.monitor, c.authority, c.control, &programming);
        if (programming)
            line->post([] {
                // Nothing runs outside debugging and automatic mode: said instead of silence.
                popInfoMessage(ToPrintInfo | ToTip, pendaraTr("编程模式下没有运行中的程序，未发送停止"));
            });
        return answer == 0;
    });
    return 0;
}

int VirtualPanelProxy::setTrajectoryRecoveryCmd(bool isExtuce)
{
    if (!ready())
        return -1;
    TarvixBusiness::IDebuger *debugger = m_debugger;
    return runAndWait([debugger, isExtuce] { return debugger->answerTrajectoryRecovery(isExtuce); }, "Wait");
}

int VirtualPanelProxy::getCurStartReleaseMode()
{
    if (!m_debugger)
        return 0;
    int mode = 0;
    const int answer = m_debugger->startReleaseMode(&mode);
    return answer == 0 ? mode : answer;
}

void VirtualPanelProxy::showRunningNeedInEditorView()
{
    popInfoMessage(ToPrintInfo | ToTip, pendaraTr("需要切换到编程调试页面"));
}

int VirtualPanelProxy::getKswMode()
{
    std::shared_ptr<Device> device = Device::getInstance();
    return device ? int(device->getKswMode()) : 0;
}

bool VirtualPanelProxy::isInStartOrBack()
{
    if (!m_monitor)
        return false;
    const int state = m_monitor->startBackState();
    return state == 1 || state == 3;
}

// --- unit key, calibration notice and wheel -----------------------------------------------

int VirtualPanelProxy::switchActiveMechUnit()
{
    if (!m_monitor || !m_connection || !m_mechUnit || !m_control)
        return -1;
    if (!linkUp()) {
        popWarningMessage(unitSwitchSaid(), ToPrintInfo | ToTip, pendaraTr("控制器未连接"));
        return -1;
    }
    // One switch at a time: a second press would count from a unit list not yet changed.
    if (m_unitSwitching) {
        writeLog<spdlog::level::info>("VirtualPanelProxy::switchActiveMechUnit, a switch is still under way");
        return -1;
    }
    m_unitSwitching = true;
    const Services c = services();
    TarvixBusiness::IMechUnitService *service = m_mechUnit;
    askForKey([this, c, service]() -> KeyAnswer {
        QString refusal;
        bool activated = false;
        const int cooperation = c.control->cooperationSwitchingState();
        if (cooperation == 1) {
            refusal = pendaraTr("协调处于开启中，请稍后再切换机械单元！");
        } else if (cooperation == 2) {
            refusal = pendaraTr("协调处于关闭中，请稍后再切换机械单元！");
        } else {
            const int active = c.monitor->activeMechUnitIndex() & 0xFF;
            const std::vector<TarvixBusiness::MechUnitRecord> units = c.monitor->mechUnitList();
            if (units.empty()) {
                refusal = pendaraTr("控制器未报告任何机械单元，不允许该操作");
            } else if (units.size() == 1) {
                refusal = pendaraTr("当前仅有一个机械单元，不允许该操作");
            } else {
                const std::size_t next = std::size_t(active) + 1 < units.size() ? std::size_t(active) + 1 : 0;
                activated = service->activateUnit(panel::unitNameOf(units[next]));
            }
        }
        return [this, refusal, activated] {
            m_unitSwitching = false;
            if (!refusal.isEmpty())
                popWarningMessage(unitSwitchSaid(), ToPrintInfo | ToTip, "{}", refusal);
            else if (!activated)
                writeLog<spdlog::level::warn>("VirtualPanelProxy::switchActiveMechUnit, the controller did not switch");
            else
                withdrawMessages(unitSwitchSaid());
        };
    });
    return 0;
}

void VirtualPanelProxy::onCompleteCalibrateSignal()
{
    if (m_monitor)
        m_monitor->runMode();
}

void VirtualPanelProxy::onWheelEvent(int delta)
{
    if (!m_mainWindow) {
        auto *engine = qobject_cast<QQmlApplicationEngine *>(g_pContext->GetQmlEngin());
        if (!engine || engine->rootObjects().isEmpty())
            return;
        m_mainWindow = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        if (!m_mainWindow)
            return;
    }
    QQuickItem *target = panel::findWheelTarget(m_mainWindow->contentItem());
    if (!target)
        return;
    auto *event = new QWheelEvent(QPointF(0, 0), QPointF(0, 0), QPoint(0, 0), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::postEvent(target, event, Qt::NormalEventPriority);
}
