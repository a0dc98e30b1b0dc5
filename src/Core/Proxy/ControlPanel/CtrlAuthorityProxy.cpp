/*
 * Gives QML the control-authority functions and keeps the window alive while the controller is
 * asked. The constructor publishes the object as `_authority`, fetches the controller services
 * once and relays their changes as int signals; a service pointer can stay null, so the methods
 * that use one test it first. setCtrlAuthority and stopRunningAndWait run their controller calls
 * on a worker and wait in a nested event loop, so other slots and QML handlers can run before they
 * return. Both report failures under one message key, which a later accepted change of authority
 * withdraws.
 */
#include "CtrlAuthorityProxy.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <PoolRun.h>
#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IControlAuthority.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/StatusChecks.h>
#include <TarvixUtil/DateTimeTool.h>

#include <QEventLoop>
#include <QFutureWatcher>
#include <QQmlContext>
#include <QQmlEngine>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {
constexpr unsigned long long kNotRunningCheck = 0x1000;
}

CtrlAuthorityProxy::CtrlAuthorityProxy(QObject *parent)
    : GProxyBase(parent)
{
    m_title = pendaraTr("控制权");
    m_titleName = pendaraTr("控制权");
    m_qmlPath = QStringLiteral("qrc:/Qml/CtrlAuthority.qml");
    engine()->rootContext()->setContextProperty(QStringLiteral("_authority"), this);

    using namespace TarvixBusiness;
    IController *controller = g_pContext->GetController();
    // Without a controller the service pointers keep their null defaults, and the methods that
    // need one then answer -1.
    if (!controller)
        return;
    m_authority = business<IControlAuthority>(controller, Service_ControlAuthority);
    if (m_authority) {
        // The enum must be known to the meta-type system to travel in a queued connection, should
        // the service emit from another thread.
        qRegisterMetaType<CtrlAuthority>("TarvixBusiness::CtrlAuthority");
        // Same conversion through int16_t as in getCtrlAuthority, so QML can compare the signalled
        // number with the one it reads.
        connect(m_authority, &IControlAuthority::sigICtrlAuthorityChanged, this,
                [this](CtrlAuthority authority) { emit sigCtrlAuthorityChanged(int(int16_t(authority))); });
    }
    m_control = business<IControlService>(controller, Service_Control);
    m_monitor = business<IMonitor>(controller, Service_Monitor);
    if (m_monitor) {
        qRegisterMetaType<RunMode>("TarvixBusiness::RunMode");
        connect(m_monitor, &IMonitor::runModeChanged, this, [this](RunMode mode) {
            if (mode == RunMode_Manual || mode == RunMode_Auto)
                emit sigRunModeChanged(int(mode));
        });
    }
    m_debugger = business<IDebuger>(controller, Service_Debuger);
    m_jog = business<IJogService>(controller, Service_Jog);
}

CtrlAuthorityProxy::~CtrlAuthorityProxy() = default;

void CtrlAuthorityProxy::setStopWaitLimits(int limitMs, int pollMs)
{
    // stopRunningAndWait copies both values when it starts, so a change made during a wait counts
    // from the next one.
    m_stopLimitMs = limitMs;
    m_stopPollMs = pollMs;
}

namespace {
// A change of the control authority refused stands until a change goes through.
MessageKey authoritySaid() { return MessageKey("controlAuthority"); }
} // namespace

int CtrlAuthorityProxy::setCtrlAuthority(int authority, int speed)
{
    if (!m_authority) {
        writeLog<spdlog::level::err>("control authority object is null");
        return -1;
    }
    // The remote I/O unit starts programs at this speed: never 0 or out of range.
    const bool remoteIo = authority == TarvixBusiness::RMT_IO || authority == TarvixBusiness::RMT_IO_AUTO;
    // Speed 0 with RMT_IO is refused here before anything is sent; with an authority other than
    // the two remote I/O ones any speed is passed on unchecked.
    if (remoteIo && (speed < 1 || speed > 100)) {
        popErrorMessage(authoritySaid(), ToPrintInfo | ToTip, pendaraTr("启动速度须在1到100之间，控制权未切换"));
        return -1;
    }
    TarvixBusiness::IControlAuthority *service = m_authority;
    const auto value = int16_t(authority);
    pendara::PoolRun<int> run([service, value, speed] { return service->setAuthority(value, speed); });
    QFutureWatcher<int> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that a very quick answer cannot finish unnoticed and leave
    // the loop running.
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(run.future());
    // The depth is raised exactly as long as the nested loop runs; an early return put between the
    // two lines would leave it raised.
    ++pendara::detail::waitDepth();
    loop.exec();
    --pendara::detail::waitDepth();
    const int result = run.result();
    writeLog<spdlog::level::debug>("func:{}, rt {}", "setCtrlAuthority", result);
    if (result == 0)
        withdrawMessages(authoritySaid());
    else
        popErrorMessage(authoritySaid(), ToPrintInfo | ToTip, pendaraTr("控制权未切换：控制器未接受，返回值{}"), result);
    return result;
}

int CtrlAuthorityProxy::setCtrlAuthority(int authority)
{
    // Speed 0 fails the range check for RMT_IO and RMT_IO_AUTO, so those two can only be set with
    // the two-argument form.
    return setCtrlAuthority(authority, 0);
}

int CtrlAuthorityProxy::getCtrlAuthority()
{
    if (!m_authority) {
        writeLog<spdlog::level::err>("config object is null");
        return -1;
    }
    return int(int16_t(m_authority->currentAuthority()));
}

int CtrlAuthorityProxy::getRmtDefaultSpeed()
{
    if (!m_authority) {
        writeLog<spdlog::level::err>("config object is null");
        return -1;
    }
    TarvixBusiness::IControlAuthority *service = m_authority;
    return runAndWait([service] {
        int speed = 0;
        // A failed query reads as 0, which differs from the -1 for a missing service.
        return service->remoteDefaultSpeed(&speed) == 0 ? speed : 0;
    }, pendaraTr("等待中"));
}

int CtrlAuthorityProxy::getDeviceMode()
{
    if (!m_control) {
        writeLog<spdlog::level::err>("control object is null");
        return -1;
    }
    int mode = 0;
    return m_control->deviceMode(&mode) == 0 ? mode : 0;
}

bool CtrlAuthorityProxy::isRunning()
{
    // The check answers true when its condition is met, so the result is negated: a check that
    // fails reads as running.
    return !TarvixBusiness::StatusChecks::getInstance().check(kNotRunningCheck, false);
}

// Answers 0 once the robot stands still, -1 when a service is missing, -2 when the wait ran out,
// and otherwise the controller's code for the refused stop. With neither a debug run nor automatic
// mode no stop is sent, but the standstill is still waited for.
int CtrlAuthorityProxy::stopRunningAndWait()
{
    if (!m_debugger || !m_monitor || !m_jog) {
        writeLog<spdlog::level::err>("stopRunningAndWait, a controller service is missing");
        return -1;
    }
    TarvixBusiness::IDebuger *debugger = m_debugger;
    TarvixBusiness::IMonitor *monitor = m_monitor;
    TarvixBusiness::IJogService *jog = m_jog;
    const int limitMs = m_stopLimitMs;
    const int pollMs = m_stopPollMs;
    // The worker ends by the limit even when a controller call hangs: the GUI side stops
    // waiting at the limit and tells the worker to give up at its next step, so no pool
    // thread is held past it for longer than one call.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto worker = [debugger, monitor, jog, limitMs, pollMs, cancelled]() -> int {
        int answer = 0;
        if (debugger->debugMode() == TarvixBusiness::Debug_Debugging
            && monitor->runMode() != TarvixBusiness::RunMode_Auto)
            answer = debugger->stopDebugRun(true, false);
        else if (monitor->runMode() == TarvixBusiness::RunMode_Auto)
            answer = debugger->stopAutoRun(true, false);
        // A refused stop ends the worker at once: waiting for a standstill that nobody ordered
        // would only use up the limit.
        if (answer != 0)
            return answer;
        const long long stamp = TarvixUtil::DateTimeTool::GetTimeStamp();
        // Starts as moving. Only a query that succeeds and reports something other than 1 counts
        // as standstill, so a failed query just leads to the next poll.
        int moving = 1;
        while (!cancelled->load()) {
            if (TarvixUtil::DateTimeTool::TimeSpentMs(stamp) >= (unsigned long long)limitMs)
                break;
            QThread::msleep((unsigned long)pollMs);
            if (jog->movingState(&moving) == 0 && moving != 1)
                return 0;
        }
        return -2;
    };
    pendara::PoolRun<int> run(worker);
    QFutureWatcher<int> watcher;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    watcher.setFuture(run.future());
    // Longer than the worker's own limit, so that its answer normally comes first: with the
    // defaults 60000 + 2 * 100 + 1000 = 61200 ms against 60000 ms. This timer decides only when a
    // call hangs.
    limit.start(limitMs + 2 * pollMs + 1000);
    ++pendara::detail::waitDepth();
    loop.exec();
    --pendara::detail::waitDepth();
    cancelled->store(true);
    // The result is read only from a finished run, since asking an unfinished future for it would
    // block the GUI thread on the very call that hangs.
    const int result = run.isFinished() ? run.result() : -2;
    // Both end the switch that asked for the stop: said about it, until a switch goes through.
    if (result == -2)
        popErrorMessage(authoritySaid(), ToPrintInfo | ToTip, pendaraTr("等待停止运动超时"));
    else if (result != 0)
        popErrorMessage(authoritySaid(), ToPrintInfo | ToTip, pendaraTr("控制权未切换：停止运行失败，返回值{}"), result);
    writeLog<spdlog::level::debug>("func:{}, rt {}", "stopRunningAndWait", result);
    return result;
}
