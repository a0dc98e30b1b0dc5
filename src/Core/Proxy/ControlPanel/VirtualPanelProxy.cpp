#include "VirtualPanelProxy.h"

#include "LatestWish.h"
#include "PanelValues.h"
#include "PendingStops.h"
#include "WheelTarget.h"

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
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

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
    QFuture<decltype(work())> future = QtConcurrent::run(QThreadPool::globalInstance(), std::move(work));
    QFutureWatcher<decltype(work())> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    loop.exec();
    --pendara::detail::waitDepth();
    return future.result();
}

} // namespace

VirtualPanelProxy::VirtualPanelProxy(QObject *parent)
    : GProxyBase(parent)
{
    m_title = pendaraTr("虚拟面板");
    engine()->rootContext()->setContextProperty(QStringLiteral("m_VPanel"), this);

    using namespace TarvixBusiness;
    m_connection = business<IConnection>(g_pContext->GetController(), Service_Connection);
    m_control = business<IControlService>(g_pContext->GetController(), Service_Control);
    m_monitor = business<IMonitor>(g_pContext->GetController(), Service_Monitor);
    m_jog = business<IJogService>(g_pContext->GetController(), Service_Jog);
    m_debugger = business<IDebuger>(g_pContext->GetController(), Service_Debuger);
    m_parse = business<IParseService>(g_pContext->GetController(), Service_Parse);
    m_project = business<IProject>(g_pContext->GetController(), Service_Project);
    m_mechUnit = business<IMechUnitService>(g_pContext->GetController(), Service_MechUnit);
    m_authority = business<IControlAuthority>(g_pContext->GetController(), Service_ControlAuthority);

    if (m_monitor) {
        qRegisterMetaType<RunMode>("TarvixBusiness::RunMode");
        qRegisterMetaType<DebugMode>("TarvixBusiness::DebugMode");
        connect(m_monitor, &IMonitor::enableChanged, this, [this](bool on) { emit sigEnableChanged(on); });
        connect(m_monitor, &IMonitor::emergencyChanged, this, [this](bool on) { emit sigEmergencyChanged(on); });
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
    if (m_connection) {
        qRegisterMetaType<ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus");
        connect(m_connection, &IConnection::connectionStatusChanged, this,
                &VirtualPanelProxy::onConnectionStatusChanged);
    }

    m_stops = new PendingStops(this);
    if (m_control) {
        IControlService *control = m_control;
        // Letting go of the enabling key is the safe wish, engaging the emergency stop too.
        m_enable = new LatestWish([control](bool on) { return control->setEnable(on); }, false, this);
        m_emergency = new LatestWish([control](bool on) { return control->setEmergencyStop(on); }, true, this);
        connect(m_enable, &LatestWish::refused, this, [](bool on, int code) {
            if (on)
                popErrorMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("Setting enable failed"));
            else
                popErrorMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("取消使能失败，正在重新发送: {}"), code);
        });
        connect(m_enable, &LatestWish::takenAfterRefusal, this,
                [] { popInfoMessage(ToPrintInfo | ToLog, pendaraTr("使能已取消")); });
        connect(m_emergency, &LatestWish::refused, this, [](bool on, int code) {
            if (on)
                popErrorMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("急停未生效，正在重新发送: {}"), code);
            else
                popErrorMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("Setting emergency failed"));
        });
        connect(m_emergency, &LatestWish::takenAfterRefusal, this,
                [] { popInfoMessage(ToPrintInfo | ToLog, pendaraTr("急停已生效")); });
    }

    // Held controls end when the operator's attention leaves the window.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            releaseHeldControls();
    });

    if (std::shared_ptr<Device> device = Device::getInstance()) {
        device->createDeviceThread();
        connect(device.get(), SIGNAL(pressRunMode(int)), this, SLOT(onKswChangeMode(int)));
        connect(device.get(), SIGNAL(keyMechUnit()), this, SLOT(switchActiveMechUnit()));
        connect(device.get(), SIGNAL(completeCalibrateSignal()), this, SLOT(onCompleteCalibrateSignal()));
        connect(device.get(), SIGNAL(wheelEvent(int)), this, SLOT(onWheelEvent(int)));
    }
}

VirtualPanelProxy::~VirtualPanelProxy()
{
    releaseHeldControls();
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

bool VirtualPanelProxy::ready() const
{
    return m_control && m_monitor && m_debugger && m_parse && m_project && m_connection
        && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected;
}

int VirtualPanelProxy::pendingStopCount() const
{
    return m_stops ? m_stops->count() : 0;
}

bool VirtualPanelProxy::safetyRequestPending() const
{
    return (m_enable && m_enable->pending()) || (m_emergency && m_emergency->pending());
}

void VirtualPanelProxy::onConnectionStatusChanged(TarvixBusiness::ControllerConnectionStatus status)
{
    if (status == TarvixBusiness::ConnStatus_Connected) {
        // Stops that could not reach the controller go now.
        m_stops->setLinkUp(true);
        return;
    }
    if (status != TarvixBusiness::ConnStatus_NotConnected)
        return;
    m_stops->setLinkUp(false);
    // The controller's watchdog stops the motion; every held press ends here too, and a
    // new press is needed once the link is back.
    const bool anyHeld = !m_heldJogs.empty() || m_runHeld || (m_enable && m_enable->wanted());
    releaseHeldControls();
    if (m_enable && m_enable->wanted())
        m_enable->want(false);
    if (anyHeld)
        popWarningMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("与控制器的连接已断开，按下的按键已结束，请重新按下"));
}

// --- enabling switch and emergency stop --------------------------------------------------

bool VirtualPanelProxy::setEnable(bool enable)
{
    // The release is kept even without a link: it goes out as soon as the controller can
    // take it.  A press without a link is refused, and never silently.
    if (!m_enable || (enable && !ready())) {
        popErrorMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("控制器未连接，使能操作未执行"));
        return false;
    }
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
    if (!m_emergency || (!state && !ready())) {
        popErrorMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("控制器未连接，急停操作未执行"));
        return false;
    }
    m_emergency->want(state);
    return true;
}

bool VirtualPanelProxy::getEmergency()
{
    return ready() && m_monitor->isEmergencyStop();
}

// --- device mode ------------------------------------------------------------------------

bool VirtualPanelProxy::setModeToManualLow() { return changeDeviceMode(TarvixBusiness::DeviceMode_ManualLow); }
bool VirtualPanelProxy::setModeToManualHigh() { return changeDeviceMode(TarvixBusiness::DeviceMode_ManualHigh); }
bool VirtualPanelProxy::setModeToAuto() { return changeDeviceMode(TarvixBusiness::DeviceMode_Auto); }

bool VirtualPanelProxy::changeDeviceMode(int target)
{
    if (!ready())
        return false;
    int current = 0;
    const int answer = m_control->deviceMode(&current);
    if (answer != 0) {
        // Without the current mode nothing is known to have changed: no success.
        popErrorMessage(ToPrintInfo | ToLog, pendaraTr("读取设备模式失败，未切换模式: {}"), answer);
        return false;
    }
    if (current == target)
        return true;
    TarvixBusiness::IControlService *control = m_control;
    if (runAndWait([control, target] { return control->setDeviceMode(target); }, "Wait") != 0)
        return false;
    if (isManual(current) && isManual(target))
        onRunModeChanged(TarvixBusiness::RunMode_Manual);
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
        popErrorMessage(ToPrintInfo, pendaraTr("切换模式失败"));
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
    if (mode == m_lastDeviceMode)
        return;
    m_lastDeviceMode = mode;
    if (mode == TarvixBusiness::DeviceMode_ManualHigh && m_jog)
        m_jog->setJogSpeed(1, 0);
    switch (mode) {
    case 0: popErrorMessage(ToPrintInfo | ToLog, pendaraTr("未知运行模式: DEV_MODE_UNKNOW")); break;
    case 1:
        emit sigModeToManualLow(false);
        popInfoMessage(ToPrintInfo | ToLog, pendaraTr("手动低速模式"));
        break;
    case 2:
        popInfoMessage(ToPrintInfo | ToLog, pendaraTr("手动高速模式"));
        emit sigModeToManualHigh(false);
        break;
    case 3:
        popInfoMessage(ToPrintInfo | ToLog, pendaraTr("自动模式"));
        emit sigModeToAuto(false);
        break;
    default: popErrorMessage(ToPrintInfo | ToLog, pendaraTr("未知运行模式: {}"), mode); break;
    }
}

void VirtualPanelProxy::onInitDataRefreshed(bool)
{
    if (!ready())
        return;
    emit sigEnableChanged(m_monitor->isEnabled());
    emit sigEmergencyChanged(m_monitor->isEmergencyStop());
    onRunModeChanged(m_monitor->runMode());
}

void VirtualPanelProxy::onCtrlAuthorityChanged(TarvixBusiness::CtrlAuthority authority)
{
    if (authority != TarvixBusiness::TEACHPAD)
        emit sigCloseChangeModePopup();
}

void VirtualPanelProxy::onKswChangeMode(int mode)
{
    std::shared_ptr<Device> device = Device::getInstance();
    if (!device || !device->isInitFinished())
        return;
    int current = 0;
    const bool allowed = TarvixBusiness::StatusChecks::getInstance().check(kKeySwitchCheck, false);
    if (!allowed) {
        // The turn is not honoured: say so when the switch now disagrees with the mode.
        if (m_control && m_control->deviceMode(&current) == 0 && mode >= 1 && mode <= 3 && current != mode) {
            writeLog<spdlog::level::warn>("VirtualPanelProxy::onKswChangeMode, refused, key {} mode {}", mode, current);
            emit sigKeySwitchAndDeviceModeDiff();
        }
        return;
    }
    if (m_control) {
        const int answer = m_control->deviceMode(&current);
        if (answer < 0)
            writeLog<spdlog::level::warn>("VirtualPanelProxy::onKswChangeMode, GetDeviceMode failed, ret={}", answer);
    }
    if (current == mode)
        emit sigKeySwitchAndDeviceModeSame();
    switch (mode) {
    case 1: emit sigModeToManualLow(true); break;
    case 2: emit sigModeToManualHigh(true); break;
    case 3: emit sigModeToAuto(true); break;
    case 0: popErrorMessage(ToPrintInfo | ToLog, pendaraTr("未知运行模式: DEV_MODE_UNKNOW")); break;
    default: popErrorMessage(ToPrintInfo | ToLog, pendaraTr("未知运行模式: {}"), mode); break;
    }
}

// --- jog keys ---------------------------------------------------------------------------

int VirtualPanelProxy::axisCodeOf(JogKey key) const
{
    switch (key) {
    case KeyX: return 1;
    case KeyY: return 2;
    case KeyZ: return 3;
    case KeyB: return 5;
    case KeyA:
    case KeyC: {
        bool jointOrder = false;
        if (m_monitor) {
            const int type = m_monitor->robotType();
            jointOrder = type == 4 || type == 4110 || m_monitor->jogCoordinate() == TarvixBusiness::Coord_Joint;
        }
        return (key == KeyA) == jointOrder ? 4 : 6;
    }
    }
    return 1;
}

QString VirtualPanelProxy::jogRefusalReason()
{
    using namespace TarvixBusiness;
    if (!m_connection || m_connection->connectionStatus() != ConnStatus_Connected)
        return pendaraTr("控制器未连接");
    if (m_monitor && m_monitor->isEmergencyStop())
        return pendaraTr("急停中");
    if (m_control) {
        int mode = 0;
        if (m_control->deviceMode(&mode) == 0 && !isManual(mode))
            return pendaraTr("非手动模式");
    }
    if (m_monitor && !m_monitor->isEnabled())
        return pendaraTr("未使能，请按住使能键");
    return pendaraTr("控制器拒绝");
}

bool VirtualPanelProxy::jogKey(JogKey key, int direction, bool isDown)
{
    if (!m_jog)
        return false;
    const int id = int(key) * 2 + direction;
    if (isDown) {
        if (m_heldJogs.count(id))
            return true;   // this key already moves; a repeated press sends nothing
        if (!m_stops->clearForPress(id))
            return false;
        const JogCommand command{axisCodeOf(key), direction};
        // Kept whatever the answer: a controller that moved and answered false still gets
        // its stop at the release.
        m_heldJogs[id] = command;
        const bool ok = m_jog->jog(command.axis, command.direction, true);
        if (!ok)
            popWarningMessage(ToPrintInfo | ToTip, pendaraTr("点动未执行: {}"), jogRefusalReason().toStdString());
        return ok;
    }
    const auto held = m_heldJogs.find(id);
    if (held == m_heldJogs.end())
        return true;   // ended already (focus or link lost); its stop is sent or pending
    const JogCommand command = held->second;
    m_heldJogs.erase(held);
    TarvixBusiness::IJogService *jog = m_jog;
    return m_stops->send(id, pendaraTr("点动"), [jog, command] { return jog->jog(command.axis, command.direction, false); });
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
    const std::map<int, JogCommand> held = std::move(m_heldJogs);
    m_heldJogs.clear();
    TarvixBusiness::IJogService *jog = m_jog;
    for (const auto &key : held) {
        const JogCommand command = key.second;
        if (jog && m_stops)
            m_stops->send(key.first, pendaraTr("点动"), [jog, command] { return jog->jog(command.axis, command.direction, false); });
    }
    if (m_runHeld) {
        releaseStartKey(false);
    }
}

// --- program start, step and stop ---------------------------------------------------------

int VirtualPanelProxy::startRun()
{
    if (!m_debugger || !m_monitor)
        return -1;
    int recoveryCase = -1;
    int answer = 0;
    const int runMode = m_monitor->runMode();
    if (m_debugger->debugMode() == TarvixBusiness::Debug_Debugging && runMode != TarvixBusiness::RunMode_Auto) {
        answer = m_debugger->startDebugRun(&recoveryCase);
    } else if (runMode == TarvixBusiness::RunMode_Auto) {
        answer = m_debugger->startAutoRun(&recoveryCase);
    } else {
        popInfoMessage(ToPrintInfo | ToTip, pendaraTr("编程模式下不允许运行"));
        return 0;
    }
    if (answer != 0)
        return -99;
    m_runHeld = true;
    return recoveryCase;
}

int VirtualPanelProxy::nextStep()
{
    if (!m_debugger)
        return -1;
    int recoveryCase = -1;
    const int answer = m_debugger->step(&recoveryCase);
    if (answer != 0)
        return answer;
    m_runHeld = true;
    return recoveryCase;
}

int VirtualPanelProxy::releaseStartKey(bool forward)
{
    if (!m_runHeld)
        return 0;
    m_runHeld = false;
    if (forward ? isInStartOrBack() : getDeviceMode() == TarvixBusiness::DeviceMode_Auto)
        return 0;
    return getCurStartReleaseMode() == 0 ? stopRun() : 0;
}

int VirtualPanelProxy::stopRun()
{
    if (!m_debugger || !m_monitor)
        return -1;
    m_runHeld = false;
    uint8_t flag = 2;
    if (m_authority)
        m_authority->stopFlag(&flag);
    const bool stopFlag = flag == 1;
    const int runMode = m_monitor->runMode();
    if (m_debugger->debugMode() == TarvixBusiness::Debug_Debugging && runMode != TarvixBusiness::RunMode_Auto)
        return m_debugger->stopDebugRun(stopFlag, true);
    if (runMode == TarvixBusiness::RunMode_Auto)
        return m_debugger->stopAutoRun(stopFlag, true);
    // Nothing runs outside debugging and automatic mode: say so instead of staying silent.
    popInfoMessage(ToPrintInfo | ToTip, pendaraTr("编程模式下没有运行中的程序，未发送停止"));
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
    if (m_connection->connectionStatus() != TarvixBusiness::ConnStatus_Connected) {
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("控制器未连接"));
        return -1;
    }
    const int cooperation = m_control->cooperationSwitchingState();
    if (cooperation == 1) {
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("协调处于开启中，请稍后再切换机械单元！"));
        return -1;
    }
    if (cooperation == 2) {
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("协调处于关闭中，请稍后再切换机械单元！"));
        return -1;
    }
    const int active = m_monitor->activeMechUnitIndex() & 0xFF;
    const std::vector<TarvixBusiness::MechUnitRecord> units = m_monitor->mechUnitList();
    if (units.empty()) {
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("控制器未报告任何机械单元，不允许该操作"));
        return -1;
    }
    if (units.size() == 1) {
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("当前仅有一个机械单元，不允许该操作"));
        return -1;
    }
    const std::size_t next = std::size_t(active) + 1 < units.size() ? std::size_t(active) + 1 : 0;
    const std::string name = panel::unitNameOf(units[next]);
    TarvixBusiness::IMechUnitService *service = m_mechUnit;
    return runAndWait([service, name] { return service->activateUnit(name); }, "Wait") ? 0 : -1;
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
