// Turns a change of the state into the signals a real controller sends for it, emitted
// from the controller thread (or the thread a script chooses).

#include "Core_p.h"
#include "Services_p.h"
#include "Conveyor/Events_p.h"

#include <cstring>

namespace sim {

// Compares two snapshots of the state and posts a service signal for the differences it finds
// between them. Values are taken from the newer snapshot when the signal is posted, so an emitter
// that runs later still sends what this change produced. Conveyor events are fired first, straight
// from the comparison, and the rest stops there while the services do not exist. The thread-local
// flag holds back the login signal when the user service is changing the mode itself.
thread_local bool t_userModeByService = false;

namespace {
// Compares raw bytes with no tolerance, so even the smallest movement of a joint counts as a
// change.
bool sameJoints(const State& a, const State& b)
{
    return std::memcmp(a.joints, b.joints, sizeof a.joints) == 0;
}

// Compares the derived unit list as well as the active unit, so a change elsewhere in the state
// that alters the list is noticed too.
bool sameUnits(const State& a, const State& b)
{
    const auto ua = effectiveUnits(a), ub = effectiveUnits(b);
    // The sizes are compared first so that memcmp cannot read past the shorter list. The empty
    // case is split off because data() of an empty vector may be null.
    return a.activeUnit == b.activeUnit && ua.size() == ub.size()
        && (ua.empty() || std::memcmp(ua.data(), ub.data(), ua.size() * sizeof ua[0]) == 0);
}
} // namespace

// Here a is the state before the change and b the state after it. Equal snapshots post nothing.
void Core::emitDiff(const State& a, const State& b)
{
    conveyor::fireStateEvents(a, b);   // the model library's events, with or without services
    Services* sv = m_services.load();
    if (!sv)
        return;   // nobody can be connected before the services exist
    // The emitters capture plain pointers into the services object, so it has to outlive any
    // emitter still waiting to run.
    Connection* conn = &sv->connection;
    Monitor* mon = &sv->monitor;

    if (a.link != b.link) {
        const auto st = static_cast<ControllerConnectionStatus>(b.link);
        post("IConnection::connectionStatusChanged", [conn, st] { emit conn->connectionStatusChanged(st); });
    }
    if (a.testMode != b.testMode)
        post("IMonitor::sigTestMode", [mon, v = b.testMode] { emit mon->sigTestMode(v); });
    // The derived value is compared, not its inputs: two changes that cancel out in the result
    // send nothing.
    if (derivedDeviceState(a) != derivedDeviceState(b))
        post("IMonitor::sigDeviceStateChanged",
             [mon, v = derivedDeviceState(b)] { emit mon->sigDeviceStateChanged(v); });
    if (a.posFormat != b.posFormat)
        post("IMonitor::posFormatChanged", [mon, v = b.posFormat] { emit mon->posFormatChanged(v); });
    if (a.matchStatus != b.matchStatus)
        post("IMonitor::toolWobjMatchStatusChanged",
             [mon, v = b.matchStatus] { emit mon->toolWobjMatchStatusChanged(v); });
    // The signal carries only true, not the joints, so a receiver has to fetch the position
    // itself.
    if (!sameJoints(a, b))
        post("IMonitor::currentPositionChanged", [mon] { emit mon->currentPositionChanged(true); });
    if (!sameUnits(a, b))
        post("IMonitor::mechUnitStatusChanged", [mon] { emit mon->mechUnitStatusChanged(true); });
    if (a.jogSpeed != b.jogSpeed)
        post("IMonitor::speedChanged",
             [mon, v = static_cast<unsigned short>(b.jogSpeed)] { emit mon->speedChanged(v); });
    if (a.jogCoordinate != b.jogCoordinate)
        post("IMonitor::currentCoordTypeChanged",
             [mon, v = b.jogCoordinate] { emit mon->currentCoordTypeChanged(v); });
    // One change of tool is announced on two interfaces, the monitor's signal being posted before
    // the tool's own.
    if (a.toolId != b.toolId) {
        const auto v = static_cast<unsigned short>(b.toolId);
        post("IMonitor::toolIdChanged", [mon, v] { emit mon->toolIdChanged(v); });
        ITool* t = &sv->tool;
        post("ITool::currentIdChanged", [t, v] { emit t->currentIdChanged(v); });
    }
    if (a.wobjId != b.wobjId) {
        const auto v = static_cast<unsigned short>(b.wobjId);
        post("IMonitor::wobjIdChanged", [mon, v] { emit mon->wobjIdChanged(v); });
        IWobj* w = &sv->wobj;
        post("IWobj::currentIdChanged", [w, v] { emit w->currentIdChanged(v); });
    }
    if (a.loadId != b.loadId)
        post("IMonitor::loadIdChanged",
             [mon, v = static_cast<unsigned short>(b.loadId)] { emit mon->loadIdChanged(v); });
    if (a.mechLock != b.mechLock)
        post("IMonitor::mechLockChanged", [mon, v = b.mechLock] { emit mon->mechLockChanged(v); });
    if (a.dynamicBrake != b.dynamicBrake)
        post("IMonitor::dynamicBrakeChanged",
             [mon, v = b.dynamicBrake] { emit mon->dynamicBrakeChanged(v); });
    if (a.cooperation != b.cooperation)
        post("IMonitor::cooperateChanged", [mon, v = b.cooperation] { emit mon->cooperateChanged(v); });
    if (a.jogMode != b.jogMode)
        post("IMonitor::moveStepGradeChanged",
             [mon, v = static_cast<MoveStepGrade>(b.jogMode)] { emit mon->moveStepGradeChanged(v); });
    if (a.enabled != b.enabled)
        post("IMonitor::enableChanged", [mon, v = b.enabled] { emit mon->enableChanged(v); });
    if (a.emergencyStop != b.emergencyStop)
        post("IMonitor::emergencyChanged", [mon, v = b.emergencyStop] { emit mon->emergencyChanged(v); });
    if (derivedRunMode(a) != derivedRunMode(b))
        post("IMonitor::runModeChanged", [mon, v = derivedRunMode(b)] { emit mon->runModeChanged(v); });
    if (a.authority != b.authority) {
        IControlAuthority* ca = &sv->authority;
        const auto v = static_cast<CtrlAuthority>(b.authority);
        post("IControlAuthority::sigICtrlAuthorityChanged",
             [ca, v] { emit ca->sigICtrlAuthorityChanged(v); });
    }
    if (a.debugMode != b.debugMode) {
        IDebuger* d = &sv->debuger;
        const auto v = static_cast<DebugMode>(b.debugMode);
        post("IDebuger::debugModeChanged", [d, v] { emit d->debugModeChanged(v); });
    }
    // Either field triggers the signal, but the whole record is sent with it.
    if (a.warmUp.state != b.warmUp.state || a.warmUp.speed != b.warmUp.speed) {
        IRobotControllerEvents* e = &sv->events;
        post("IRobotControllerEvents::warmUpMachineInfoChanged",
             [e, v = b.warmUp] { emit e->warmUpMachineInfoChanged(v); });
    }
    // The text is encoded here, with the new state's encoding, rather than when the signal is
    // emitted. The stored names are what is compared, so a change of encoding alone sends nothing.
    if (a.loadedPointFile != b.loadedPointFile) {
        IProject* p = &sv->project;
        post("IProject::loadRPFileNameChanged",
             [p, v = localText(b, b.loadedPointFile)] { emit p->loadRPFileNameChanged(v); });
    }
    // The flag is read on the thread running this comparison, not on the one that emits. It must
    // therefore be set on the thread that makes the change, and it does not silence changes made
    // by other threads.
    if (a.userMode != b.userMode && !t_userModeByService) {
        IUser* u = &sv->user;
        post("IUser::sigLogin", [u, v = b.userMode] { emit u->sigLogin(v); });
    }
    if (a.activeProject != b.activeProject) {
        IProject* p = &sv->project;
        post("IProject::sigProjectSwitched", [p, v = localText(b, b.activeProject)] { emit p->sigProjectSwitched(v); });
    }
}

} // namespace sim
