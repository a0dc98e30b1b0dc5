// The controller interface and the connection service.

#include "ServiceCall_p.h"
#include "Services_p.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace sim {

// --- IController -------------------------------------------------------------------------

Services::Services() = default;

// The returned pointer refers to a member of this Services object, so the caller must not delete
// it or keep it longer than this object lives. A null result is an ordinary answer, for an unknown
// number as well as for a service the configuration leaves out.
QObject* Services::getBusiness(int number)
{
    core().record("IController::getBusiness", arg(number), false);
    if (!isServiceNumber(number))
        return nullptr;
    const Config cfg = core().config();
    // This test comes before the switch so that the configuration can hide any service, including
    // those the switch returns unconditionally. User and project must pass here and also have
    // their own present flag set.
    if (cfg.present.missingServices.count(number))
        return nullptr;
    switch (number) {
    case Service_Connection: return &connection;
    case Service_Monitor: return &monitor;
    case Service_ControlAuthority: return &authority;
    case Service_Control: return &control;
    case Service_Coordinate: return &coordinate;
    case Service_WarnInfo: return &warnInfo;
    case Service_Jog: return &jogService;
    case Service_ZeroPoint: return &zeroPoint;
    case Service_Load: return &load;
    case Service_Tool: return &tool;
    case Service_Wobj: return &wobj;
    case Service_MechUnit: return &mechUnit;
    case Service_IndAxis: return &indAxis;
    case Service_Debuger: return &debuger;
    case Service_Parse: return &parse;
    case Service_ControllerEvents: return &events;
    case Service_FuncSafety: return &funcSafety;
    case Service_User: return cfg.present.user ? &user : nullptr;
    case Service_Project: return cfg.present.project ? &project : nullptr;
    case Service_Hardware: return &hardware;
    default: return nullptr;
    }
}

void Services::moveAllToThread(QThread* thread)
{
    // Qt moves an object together with its children only, and a plain member is not a child by
    // itself, so each service is named here. A service member added later must join the list, or
    // its queued slots would still run on the old thread. Qt also requires this call to come from
    // the thread the objects currently belong to.
    for (QObject* o : std::initializer_list<QObject*>{
             this, &connection, &monitor, &authority, &control, &coordinate, &warnInfo,
             &jogService, &zeroPoint, &load, &tool, &wobj, &mechUnit, &indAxis, &debuger,
             &parse, &events, &funcSafety, &user, &project, &hardware, &language})
        o->moveToThread(thread);
}

// --- IConnection -------------------------------------------------------------------------

std::string Connection::controllerAddress()
{
    return query<std::string>("IConnection::controllerAddress", Service_Connection, {},
                              [](const State& s) { return s.address; });
}

int Connection::connectionStatus()
{
    return query<int>("IConnection::connectionStatus", Service_Connection, 0,
                      [](const State& s) { return s.link; });
}

bool Connection::isOnline()
{
    return query<bool>("IConnection::isOnline", Service_Connection, false,
                       [](const State& s) { return derivedOnline(s); });
}

bool Connection::tryConnect(int a, int b)
{
    // Both arguments go into the call record only; the outcome depends on the state alone.
    return core().run<bool>("IConnection::tryConnect", joinArgs({arg(a), arg(b)}),
                            Service_Connection, false, false, [this] {
        // One copy of the state decides the whole attempt. A change to neverConnect or
        // failAttempts during the wait below therefore takes effect on the next attempt, not on
        // this one.
        const State s = core().snapshot();
        if (s.link == 2)
            return true;
        // Progress texts come from the calling thread, as the attempt runs there.
        core().post("IConnection::sigConnectDescribe",
                    [this] { emit sigConnectDescribe("正在连接控制器"); }, 0, EmitThread::Caller);
        if (s.attemptTimeMs > 0)
            core().sleepScaled(s.attemptTimeMs);
        bool fail = s.neverConnect;
        // With failAttempts at 2, two attempts fail and leave 1 and then 0, and the third
        // connects. Attempts refused by neverConnect do not use up the count. The subtraction
        // works on the live state, which another attempt may have lowered since the copy was
        // taken, hence the floor at 0.
        if (!fail && s.failAttempts > 0) {
            core().update([](State& st) { st.failAttempts = std::max(0, st.failAttempts - 1); });
            fail = true;
        }
        if (fail)
            return false;
        core().post("IConnection::sigConnectDescribe",
                    [this] { emit sigConnectDescribe("读取控制器数据"); }, 0, EmitThread::Caller);
        // The link value is set before afterConnect so that receivers of its signals and callbacks
        // already find connectionStatus() at 2. It also makes the next tryConnect return true at
        // once, without repeating the notifications.
        core().update([](State& st) { st.link = 2; });
        afterConnect();
        return true;
    });
}

void Connection::afterConnect()
{
    core().post("IConnection::connnectSuccess", [this] { emit connnectSuccess(); });
    core().onController([this] { runCallbacks(); });
    // The initial data signal belongs to the monitor object, so it is emitted there and not on the
    // connection. The cast relies on services() pointing to a Services instance.
    Monitor* mon = &static_cast<Services*>(core().services())->monitor;
    core().post("IMonitor::initDataRefreshed", [mon] { emit mon->initDataRefreshed(true); });
}

int Connection::closeConnection(int how)
{
    // A result of 0 means the request was taken, not that the link is down. It is also returned
    // when the link is already 0 and when closeNever keeps it up, so callers have to watch
    // connectionStatus() for the real change.
    return core().run<int>("IConnection::closeConnection", arg(how), Service_Connection, false,
                           Refused, [] {
        const State s = core().snapshot();
        if (s.link == 0 || s.closeNever)
            return 0;
        // The state falls after the close delay, on the controller thread: the caller may
        // poll without running its event loop.
        const int generation = core().linkGeneration();
        // The generation noted at the request is compared again after the delay. If it has changed
        // by then, the pending close does nothing, so it cannot drop a link that belongs to a
        // later generation.
        core().onController([generation] {
            if (core().linkGeneration() == generation)
                core().dropLink();
        }, s.closeDelayMs);
        return 0;
    });
}

void Connection::runCallbacks()
{
    core().record("IConnection::callbacks", {}, true);
    // The lock is held for the whole pass. A removeCallbacksOf call on another thread waits for
    // it, and once that call returns, no entry of the removed receiver is still being run from
    // here.
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    for (auto& entry : m_callbacks)
        if (entry)
            entry->call(0);
}

int Connection::removeCallbacksOf(const void* receiver)
{
    core().record("IConnection::removeCallbacksOf", {}, false);
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    const auto before = m_callbacks.size();
    // Erasing an entry also destroys its slot object, as the list owns it. Null entries never
    // match and stay in place. The result is the difference in size: 5 entries with 2 matches
    // leave 3 and return 2.
    m_callbacks.remove_if([receiver](const std::unique_ptr<slotbase<int>>& e) {
        return e && e->isReceiver(receiver);
    });
    return static_cast<int>(before - m_callbacks.size());
}

} // namespace sim
