/*
 * Answers the calls of a simulated robot controller from one shared State held by the Core
 * singleton. Queries read that state without a link, while commands need the link and alter the
 * state inside Core::update, whose diff sends the signals. Services owns the service objects and
 * hands out pointers to them by number. Connecting sets the link state that commands depend on,
 * then signals success and runs the registered callbacks. Motion, running programs, parsing and
 * logins meet in the same State, so a flag set by one service can make another refuse.
 */
#include "Services_p.h"
#include "Core_p.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
Core& core() { return Core::get(); }

// A quick query: answers from the state, works without a link.
template<class T, class F>
T query(const char* name, int service, T fail, F get)
{
    // The arguments to run are the log name, the logged arguments, the service number, whether a
    // link is needed, the value returned when the call is not let through, and the body.
    return core().run<T>(name, {}, service, false, fail, [&] { return core().read(get); });
}

// A command: needs the link; changes the state and lets the diff send the signals.
template<class F>
bool command(const char* name, const std::string& args, int service, F change)
{
    // Passing true for the link requirement is what sets a command apart from a query. False
    // doubles as the failure value, so a caller can't tell a call that was not let through from a
    // change that said no.
    return core().run<bool>(name, args, service, true, false, [&] {
        bool ok = true;
        // The change reports its verdict through the captured local, because update is used here
        // without a result of its own. A change that refuses must return before it touches the
        // state, as nothing here rolls it back.
        core().update([&](State& s) { ok = change(s); });
        return ok;
    });
}

// Same path as command, but the change returns an int where 0 means accepted. Refused is the
// failure value handed to run, and changes use the same code for their own refusals.
template<class F>
int commandCode(const char* name, const std::string& args, int service, F change)
{
    return core().run<int>(name, args, service, true, Refused, [&] {
        int code = 0;
        core().update([&](State& s) { code = change(s); });
        return code;
    });
}

// Strictly newer: an equal version gives false. Parts missing from the text count as 0, so against
// 4.24.5 the text "4.24" is not newer (0 > 5 fails at the patch) while "4.25" is, decided at the
// minor part. Text that does not start with a number, or is empty, gives false.
bool versionNewerThan(const std::string& version, int major, int minor, int patch)
{
    int a = 0, b = 0, c = 0;
    if (std::sscanf(version.c_str(), "%d.%d.%d", &a, &b, &c) < 1)
        return false;
    if (a != major)
        return a > major;
    if (b != minor)
        return b > minor;
    return c > patch;
}
} // namespace

// --- IController -------------------------------------------------------------------------

Services::Services() = default;

// Returns a pointer to a member, so the caller must not delete it and it lives as long as this
// Services object. Null means an unknown number, a service listed in missingServices, or a user or
// project service that the configuration leaves out.
QObject* Services::getBusiness(int number)
{
    // Recorded before the checks, so requests that end in null show up in the log too.
    core().record("IController::getBusiness", arg(number), false);
    if (!isServiceNumber(number))
        return nullptr;
    // One copy of the configuration serves both the missingServices test and the user and project
    // flags, so a change in between can't mix two settings.
    const Config cfg = core().config();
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
    // User and project each have their own presence flag on top of missingServices; either setting
    // is enough to hide them.
    case Service_User: return cfg.present.user ? &user : nullptr;
    case Service_Project: return cfg.present.project ? &project : nullptr;
    case Service_Hardware: return &hardware;
    default: return nullptr;
    }
}

// A new service member must be added to this list, or its slots and queued signals stay with the
// old thread. Qt requires moveToThread to be called from the thread the objects currently live in,
// and refuses objects that have a parent.
void Services::moveAllToThread(QThread* thread)
{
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

// The value 2 is the connected state that tryConnect sets, and 0 is the one closeConnection treats
// as already down. The failure value is 0 as well.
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

// Runs the whole attempt on the calling thread and blocks it for the attempt time. It returns true
// at once when the link is already up, without progress texts, callbacks or signals. Both
// arguments are only logged.
bool Connection::tryConnect(int a, int b)
{
    // No link is required here, since this is the call that brings it up.
    return core().run<bool>("IConnection::tryConnect", joinArgs({arg(a), arg(b)}),
                            Service_Connection, false, false, [this] {
        // The attempt works from this one copy, so changes to the attempt time or to neverConnect
        // during the wait take effect only on the next attempt.
        const State s = core().snapshot();
        if (s.link == 2)
            return true;
        // Progress texts come from the calling thread, as the attempt runs there.
        core().post("IConnection::sigConnectDescribe",
                    [this] { emit sigConnectDescribe("正在连接控制器"); });
        if (s.attemptTimeMs > 0)
            core().sleepScaled(s.attemptTimeMs);
        // neverConnect wins over failAttempts and does not use any of them up. With failAttempts
        // at 2, two calls fail and leave 1 and then 0, and the third one connects.
        bool fail = s.neverConnect;
        if (!fail && s.failAttempts > 0) {
            // The count is lowered from its current value, not from the snapshot, which may be out
            // of date after the wait; the max keeps it from going below zero.
            core().update([](State& st) { st.failAttempts = std::max(0, st.failAttempts - 1); });
            fail = true;
        }
        if (fail)
            return false;
        core().post("IConnection::sigConnectDescribe",
                    [this] { emit sigConnectDescribe("读取控制器数据"); });
        // The link state is set before afterConnect, so the success signal and the callbacks are
        // only sent out once commands can find the link up.
        core().update([](State& st) { st.link = 2; });
        afterConnect();
        return true;
    });
}

// Announces a new link in three steps: the success signal, the registered callbacks, then the
// monitor's data refresh. It is called only after the link state has been set to 2.
void Connection::afterConnect()
{
    core().post("IConnection::connnectSuccess", [this] { emit connnectSuccess(); });
    // Callbacks are handed to the controller thread instead of running in the thread that called
    // tryConnect.
    core().onController([this] { runCallbacks(); });
    // Connection holds no pointer to its sibling, so the monitor is reached through the Services
    // object known to the core. The cast relies on that pointer really being a Services.
    Monitor* mon = &static_cast<Services*>(core().services())->monitor;
    core().post("IMonitor::initDataRefreshed", [mon] { emit mon->initDataRefreshed(true); });
}

// Only schedules the drop and returns 0 right away; a caller that needs the link gone has to watch
// connectionStatus or isOnline. The argument is logged and has no other effect.
int Connection::closeConnection(int how)
{
    return core().run<int>("IConnection::closeConnection", arg(how), Service_Connection, false,
                           Refused, [] {
        const State s = core().snapshot();
        // Both cases answer 0 without scheduling anything: there is no link to close, or
        // closeNever is set and the link stays up although the caller hears success.
        if (s.link == 0 || s.closeNever)
            return 0;
        // The state falls after the close delay, on the controller thread: the caller may
        // poll without running its event loop.
        const int generation = core().linkGeneration();
        // The generation taken at the request is compared again when the delay has passed. If it
        // has moved on by then, the pending close does nothing, so an old request can't take down
        // a later link.
        core().onController([generation] {
            if (core().linkGeneration() == generation)
                core().dropLink();
        }, s.closeDelayMs);
        return 0;
    });
}

// Calls each registered entry with 0 and skips empty ones. The mutex is held during the calls and
// is not recursive, so a callback must not call removeCallbacksOf on this object.
void Connection::runCallbacks()
{
    core().record("IConnection::callbacks", {}, true);
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    for (auto& entry : m_callbacks)
        if (entry)
            entry->call(0);
}

// Destroys the entries of one receiver and returns how many there were; empty entries stay in the
// list. Because runCallbacks holds the same mutex, this waits for a round in progress, and a
// receiver can be destroyed after it returns.
int Connection::removeCallbacksOf(const void* receiver)
{
    core().record("IConnection::removeCallbacksOf", {}, false);
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    // The count comes from the size before and after, since the list's remove_if returns nothing
    // before C++20.
    const auto before = m_callbacks.size();
    m_callbacks.remove_if([receiver](const std::unique_ptr<slotbase<int>>& e) {
        return e && e->isReceiver(receiver);
    });
    return static_cast<int>(before - m_callbacks.size());
}

// --- IMonitor ----------------------------------------------------------------------------

#define MONITOR_QUERY(T, fn, fail, expr)                                                  \
    T Monitor::fn()                                                                        \
    {                                                                                      \
        return query<T>("IMonitor::" #fn, Service_Monitor, fail,                           \
                        [](const State& s) { return static_cast<T>(expr); });              \
    }

// Each line below becomes one Monitor method: return type, method name, failure value, and an
// expression over the state s. The method name is also pasted into the log name, so renaming a
// method changes its log entry. The cast turns plain state fields into the declared type. The
// expression sits in a lambda without captures and can use only s and free functions.
MONITOR_QUERY(std::string, pendantVersion, {}, s.pendantVersion)
MONITOR_QUERY(bool, isPowerFailSaving, false, s.powerFailSaving)
MONITOR_QUERY(uint32_t, hardwareVersion, 0, s.hardwareVersion)
MONITOR_QUERY(std::string, requiredPendantVersion, {}, s.requiredPendantVersion)
MONITOR_QUERY(bool, isFunctionSafetyEnabled, false, s.functionSafetyEnabled)
MONITOR_QUERY(bool, hasExtendedFunctions, false, versionNewerThan(s.controllerVersion, 4, 24, 5))
MONITOR_QUERY(bool, isNewerThanV4R24C5, false, versionNewerThan(s.controllerVersion, 4, 24, 5))
MONITOR_QUERY(int, startBackState, 0, s.startBackState)
MONITOR_QUERY(ToolWobjMatchStatus, toolWobjMatchStatus, Match_Ok, s.matchStatus)
MONITOR_QUERY(int, jogSpeed, 0, s.jogSpeed)
MONITOR_QUERY(int, jogMode, 0, s.jogMode)
MONITOR_QUERY(CoordType, jogCoordinate, Coord_Joint, s.jogCoordinate)
MONITOR_QUERY(PosFormat, positionFormat, PosFormat_Joint, s.posFormat)
MONITOR_QUERY(int, displayedAxisCount, 0, s.displayedAxisCount)
MONITOR_QUERY(int, currentToolId, 0, s.toolId)
MONITOR_QUERY(int, currentWobjId, 0, s.wobjId)
MONITOR_QUERY(int, currentLoadId, 0, s.loadId)
MONITOR_QUERY(int, activeMechUnitIndex, 0, s.activeUnit)
MONITOR_QUERY(int, robotType, 0, s.robotType)
MONITOR_QUERY(int, robotAxisCount, 0, s.robotAxisCount)
MONITOR_QUERY(bool, isEnabled, false, s.enabled)
MONITOR_QUERY(bool, isEmergencyStop, false, s.emergencyStop)
MONITOR_QUERY(RunMode, runMode, RunMode_Manual, derivedRunMode(s))
MONITOR_QUERY(bool, isMechLocked, false, s.mechLock)
MONITOR_QUERY(bool, isDynamicBrakeOn, false, s.dynamicBrake)
MONITOR_QUERY(std::string, cooperationText, {}, s.cooperation)
MONITOR_QUERY(bool, isCooperationOffered, false, s.cooperationOffered)
MONITOR_QUERY(int, deviceState, 0, derivedDeviceState(s))
MONITOR_QUERY(int, isProgramRunning, 0, s.programRunning ? 1 : 0)
#undef MONITOR_QUERY

int Monitor::versionList(std::vector<std::string>& out)
{
    // The caller's vector is replaced only when the body runs; a call that is not let through
    // leaves it as it was.
    return core().run<int>("IMonitor::versionList", {}, Service_Monitor, false, Refused, [&] {
        out = effectiveVersionList(core().snapshot());
        return 0;
    });
}

// The buffer must have room for 128 bytes, as no size is passed in. A null buffer gives false.
bool Monitor::robotModel(char* buf)
{
    return core().run<bool>("IMonitor::robotModel", {}, Service_Monitor, false, false, [&] {
        if (!buf)
            return false;
        const std::string model = core().snapshot().robotModel;
        // Cuts the name to 127 bytes to keep one for the terminator: a 200-byte name gives 127
        // bytes and the zero at index 127. The cut counts bytes, not characters.
        const std::size_t n = std::min<std::size_t>(model.size(), 127);
        std::memcpy(buf, model.data(), n);
        buf[n] = '\0';
        return true;
    });
}

// How many of the eight values are written depends on the position format, and the others keep
// what the caller had there. A caller that shows all eight should clear the array first.
bool Monitor::currentDisplayPosition(double out[8])
{
    return core().run<bool>("IMonitor::currentDisplayPosition", {}, Service_Monitor, false,
                            false, [&] {
        const State s = core().snapshot();
        if (s.posFormat == PosFormat_Joint) {
            // Only the low byte of the axis count is used, then limited to the size of the array:
            // 6 copies six joints, 9 copies eight.
            const int n = std::clamp(s.displayedAxisCount & 0xFF, 0, 8);
            std::copy(s.joints, s.joints + n, out);
        } else {
            // Every format other than joint shows the same six pose values computed from the
            // joints; entries 6 and 7 of the output are not written.
            double pose[6];
            forwardKinematics(s.joints, pose);
            std::copy(pose, pose + 6, out);
        }
        return true;
    });
}

// The returned reference belongs to the calling thread and is overwritten by its next call here,
// so copy what must last and don't pass it to another thread. The call is recorded but does not go
// through run, so it has no failure value.
const std::vector<MechUnitRecord>& Monitor::mechUnitList()
{
    // Each thread copies from its own snapshot while the controller thread changes the list.
    thread_local std::vector<MechUnitRecord> snapshot;
    core().record("IMonitor::mechUnitList", {}, false);
    snapshot = effectiveUnits(core().snapshot());
    return snapshot;
}

// --- IControlAuthority -------------------------------------------------------------------

int ControlAuthority::setAuthority(int16_t authority, int speed)
{
    // Authority and speed change in one update, or neither does when a program is running.
    return commandCode("IControlAuthority::setAuthority", joinArgs({arg(authority), arg(speed)}),
                       Service_ControlAuthority, [&](State& s) {
        if (s.programRunning)
            return int(Refused);
        s.authority = authority;
        // A speed of 0 or less means leave it alone: arguments 2 and 0 change the authority to 2
        // and keep the present default speed.
        if (speed > 0)
            s.remoteDefaultSpeed = speed;
        return 0;
    });
}

int16_t ControlAuthority::currentAuthority()
{
    return query<int16_t>("IControlAuthority::currentAuthority", Service_ControlAuthority,
                          int16_t(0), [](const State& s) { return int16_t(s.authority); });
}

// Follows the pattern of the other out-parameter calls: a null pointer gives Malformed, and on any
// failure the caller's value is left untouched.
int ControlAuthority::remoteDefaultSpeed(int* out)
{
    return core().run<int>("IControlAuthority::remoteDefaultSpeed", {}, Service_ControlAuthority,
                           false, Refused, [&] {
        if (!out)
            return int(Malformed);
        *out = core().snapshot().remoteDefaultSpeed;
        return 0;
    });
}

int ControlAuthority::stopFlag(uint8_t* out)
{
    return core().run<int>("IControlAuthority::stopFlag", {}, Service_ControlAuthority, false,
                           Refused, [&] {
        if (!out)
            return int(Malformed);
        *out = core().snapshot().stopFlag;
        return 0;
    });
}

// --- IControlService ---------------------------------------------------------------------

int ControlService::setEnable(bool on)
{
    return commandCode("IControlService::setEnable", arg(int(on)), Service_Control,
                       [on](State& s) { s.enabled = on; return 0; });
}

// Pressing the stop also drops the enable in the same update, so no reader sees both set by this
// call. Releasing it does not bring the enable back; setEnable has to be called again.
int ControlService::setEmergencyStop(bool on)
{
    return commandCode("IControlService::setEmergencyStop", arg(int(on)), Service_Control,
                       [on](State& s) {
        s.emergencyStop = on;
        if (on)
            s.enabled = false;
        return 0;
    });
}

// Only phase 1 clears the two flags; other phases are accepted with 0 and change nothing. The
// alarm records stay until WarnInfo::clearAll empties them, and that call in turn leaves these
// flags alone.
int ControlService::resetAlarm(int phase)
{
    return commandCode("IControlService::resetAlarm", arg(phase), Service_Control,
                       [phase](State& s) {
        if (phase == 1) {
            s.alarmActive = false;
            s.warningActive = false;
        }
        return 0;
    });
}

int ControlService::setDeviceMode(int mode)
{
    return commandCode("IControlService::setDeviceMode", arg(mode), Service_Control,
                       [mode](State& s) {
        // startRun depends on this range: modes 1 and 2 allow a debug run, mode 3 an automatic
        // one.
        if (mode < 1 || mode > 3)
            return int(Refused);
        s.deviceMode = mode;
        return 0;
    });
}

int ControlService::deviceMode(int* out)
{
    return core().run<int>("IControlService::deviceMode", {}, Service_Control, false, Refused, [&] {
        if (!out)
            return int(Malformed);
        *out = core().snapshot().deviceMode;
        return 0;
    });
}

bool ControlService::setMechLock(uint8_t on)
{
    return command("IControlService::setMechLock", arg(on), Service_Control,
                   [on](State& s) { s.mechLock = on != 0; return true; });
}

bool ControlService::setDynamicBrake(uint8_t on)
{
    return command("IControlService::setDynamicBrake", arg(on), Service_Control,
                   [on](State& s) { s.dynamicBrake = on != 0; return true; });
}

// Refused unless cooperation is currently offered, and that goes for switching it off too. The
// state is kept as a text, which is empty when cooperation is off and is read back through
// Monitor::cooperationText.
bool ControlService::setCooperation(uint8_t on)
{
    return command("IControlService::setCooperation", arg(on), Service_Control, [on](State& s) {
        if (!s.cooperationOffered)
            return false;
        s.cooperation = on ? "ROB1+STN1" : "";
        return true;
    });
}

// Logs the value and answers 0 without a link; nothing in the state changes.
int ControlService::acknowledgeCooperation(int value)
{
    return core().run<int>("IControlService::acknowledgeCooperation", arg(value), Service_Control,
                           false, Refused, [] { return 0; });
}

int ControlService::cooperationSwitchingState()
{
    return query<int>("IControlService::cooperationSwitchingState", Service_Control, 0,
                      [](const State& s) { return s.cooperationSwitching; });
}

// --- ICoordinateService ------------------------------------------------------------------

bool CoordinateService::setJogCoordinate(int32_t type)
{
    return command("ICoordinateService::setJogCoordinate", arg(type), Service_Coordinate,
                   [type](State& s) {
        // The raw number is checked before the cast, so a value outside the enum's range never
        // gets into the state.
        if (type < Coord_Joint || type > Coord_World)
            return false;
        s.jogCoordinate = static_cast<CoordType>(type);
        return true;
    });
}

// The format chosen here decides whether Monitor::currentDisplayPosition returns joint values or a
// pose.
bool CoordinateService::setPositionFormat(PosFormat format)
{
    return command("ICoordinateService::setPositionFormat", arg(int(format)), Service_Coordinate,
                   [format](State& s) {
        if (format < PosFormat_Joint || format > PosFormat_World)
            return false;
        s.posFormat = format;
        return true;
    });
}

// The state keeps 14 joint values in one array: the first 8 go to joint and the remaining 6 to
// ext. moveAbsJToPoint packs its target in the same order.
bool CoordinateService::currentJointPosition(JointPosition& out)
{
    return core().run<bool>("ICoordinateService::currentJointPosition", {}, Service_Coordinate,
                            false, false, [&] {
        const State s = core().snapshot();
        std::copy(s.joints, s.joints + 8, out.joint);
        std::copy(s.joints + 8, s.joints + 14, out.ext);
        return true;
    });
}

// The pose is computed from the joints on each call and is the same for every frame number, which
// is only logged. The configuration fields are set to 0, and the external axes are state joints 8
// to 13.
bool CoordinateService::currentPosition(RobotPosition& out, int frame)
{
    return core().run<bool>("ICoordinateService::currentPosition", arg(frame), Service_Coordinate,
                            false, false, [&] {
        const State s = core().snapshot();
        double pose[6];
        forwardKinematics(s.joints, pose);
        out.x = pose[0]; out.y = pose[1]; out.z = pose[2];
        out.a = pose[3]; out.b = pose[4]; out.c = pose[5];
        std::fill(out.cfg, out.cfg + 4, 0);
        std::copy(s.joints + 8, s.joints + 14, out.e);
        return true;
    });
}

// --- IWarnInfo ---------------------------------------------------------------------------

int WarnInfo::init()
{
    return core().run<int>("IWarnInfo::init", {}, Service_WarnInfo, false, Refused, [] { return 0; });
}

int WarnInfo::notifyStartup(int value)
{
    return core().run<int>("IWarnInfo::notifyStartup", arg(value), Service_WarnInfo, false,
                           Refused, [] { return 0; });
}

// The result is a vector owned by the calling thread and reused by its next call here. It is
// cleared before the entry check, so a call that is not let through returns an empty list and not
// the previous one.
const std::vector<WarnRecord>& WarnInfo::readWarnings(int start, int count)
{
    thread_local std::vector<WarnRecord> snapshot;
    snapshot.clear();
    // Uses enter directly because run returns a value, while this method has to return a reference
    // to the thread's own vector.
    const Outcome o = core().enter("IWarnInfo::readWarnings", joinArgs({arg(start), arg(count)}),
                                   Service_WarnInfo, false);
    if (o.fail)
        return snapshot;
    const State s = core().snapshot();
    // Start and count are limited to the records that exist. With 10 alarms, start 8 and count 5
    // give from = 8 and to = 10, so two records. A negative start counts as 0, and a negative
    // count gives an empty list.
    const int from = std::clamp(start, 0, int(s.alarms.size()));
    const int to = std::clamp(from + std::max(0, count), from, int(s.alarms.size()));
    snapshot.assign(s.alarms.begin() + from, s.alarms.begin() + to);
    return snapshot;
}

int WarnInfo::clearAll()
{
    return commandCode("IWarnInfo::clearAll", {}, Service_WarnInfo, [](State& s) {
        s.alarms.clear();
        return 0;
    });
}

// --- IJogService -------------------------------------------------------------------------

int JogService::movingState(int* out)
{
    // Asks the core whether a move is under way instead of reading a field of the state.
    return core().run<int>("IJogService::movingState", {}, Service_Jog, false, Refused, [&] {
        if (!out)
            return int(Malformed);
        *out = core().isMoving();
        return 0;
    });
}

bool JogService::canChangeSpeed()
{
    return query<bool>("IJogService::canChangeSpeed", Service_Jog, false,
                       [](const State& s) { return s.canChangeSpeed; });
}

bool JogService::setJogSpeed(uint16_t speed, int flag)
{
    return command("IJogService::setJogSpeed", joinArgs({arg(int(speed)), arg(flag)}), Service_Jog,
                   [speed](State& s) {
        // Speed is accepted from 0 to 100, and only while canChangeSpeed is set. The flag argument
        // goes no further than the log.
        if (!s.canChangeSpeed || speed > 100)
            return false;
        s.jogSpeed = speed;
        return true;
    });
}

bool JogService::setJogMode(uint8_t mode)
{
    return command("IJogService::setJogMode", arg(int(mode)), Service_Jog, [mode](State& s) {
        // The mode is unsigned, so only the upper end needs a check.
        if (mode > Step_User)
            return false;
        s.jogMode = mode;
        return true;
    });
}

// Fills three values in the order joint, position, orientation, the same order setStepSizes stores
// them in. The array must have room for all three.
int JogService::stepSizes(double out[3])
{
    return core().run<int>("IJogService::stepSizes", {}, Service_Jog, false, Refused, [&] {
        const State s = core().snapshot();
        std::copy(s.stepSizes, s.stepSizes + 3, out);
        return 0;
    });
}

bool JogService::setStepSizes(double joint, double pos, double orient)
{
    return command("IJogService::setStepSizes", joinArgs({arg(joint), arg(pos), arg(orient)}),
                   Service_Jog, [=](State& s) {
        // One size that is zero or negative rejects the whole call, so the three values never
        // change in part.
        if (joint <= 0 || pos <= 0 || orient <= 0)
            return false;
        s.stepSizes[0] = joint; s.stepSizes[1] = pos; s.stepSizes[2] = orient;
        return true;
    });
}

// The first argument of startMove tells the kinds of move apart: 1 for back to zero, 2 for
// aligning, 3 for moves to a point, 4 for absolute joint targets. A target of 0 is refused before
// any move starts; other values are only logged.
bool JogService::alignStart(int32_t target)
{
    return core().run<bool>("IJogService::alignStart", arg(target), Service_Jog, true, false, [&] {
        return target != 0 && core().startMove(2, nullptr);
    });
}

// Needs no link, so an align move can still be ended after the connection is lost. The number must
// match the one alignStart uses.
bool JogService::alignEnd(int value)
{
    return core().run<bool>("IJogService::alignEnd", arg(value), Service_Jog, false, false,
                            [] { return core().stopMove(2); });
}

bool JogService::backToZeroStart()
{
    return core().run<bool>("IJogService::backToZeroStart", {}, Service_Jog, true, false,
                            [] { return core().startMove(1, nullptr); });
}

// Ends the move begun by backToZeroStart, with the same kind number 1 and again without needing a
// link.
bool JogService::backToZeroStop()
{
    return core().run<bool>("IJogService::backToZeroStop", {}, Service_Jog, false, false,
                            [] { return core().stopMove(1); });
}

bool JogService::jog(int axis, int dir, bool pressed)
{
    // A release is never refused for want of a link: it must always end the move.
    return core().run<bool>("IJogService::jog", joinArgs({arg(axis), arg(dir), arg(int(pressed))}),
                            Service_Jog, pressed, false,
                            [&] { return core().jog(axis, dir, pressed); });
}

bool JogService::singularAreaHandling()
{
    return query<bool>("IJogService::singularAreaHandling", Service_Jog, false,
                       [](const State& s) { return s.singularAreaHandling; });
}

bool JogService::setSingularAreaHandling(uint8_t on)
{
    return command("IJogService::setSingularAreaHandling", arg(int(on)), Service_Jog,
                   [on](State& s) { s.singularAreaHandling = on != 0; return true; });
}

namespace {
// Shared by the four moves to a Cartesian point, which differ only in log name. The target is
// written to the log but not passed to startMove, which gets a null joint target. Refused while a
// program is running.
bool startPointMove(const char* name, const std::string& args)
{
    return core().run<bool>(name, args, Service_Jog, true, false, [] {
        if (core().snapshot().programRunning)
            return false;
        return core().startMove(3, nullptr);
    });
}
// Log text for a target: pose, tool and work object. The configuration and external axes of the
// point are left out.
std::string poseArgs(const RobotPosition& p, int tool, int wobj)
{
    return joinArgs({arg(p.x), arg(p.y), arg(p.z), arg(p.a), arg(p.b), arg(p.c), arg(tool), arg(wobj)});
}
} // namespace

bool JogService::moveJToPoint(RobotPosition t, int tool, int wobj)
{
    return startPointMove("IJogService::moveJToPoint", poseArgs(t, tool, wobj));
}

bool JogService::moveLToPoint(RobotPosition t, int tool, int wobj)
{
    return startPointMove("IJogService::moveLToPoint", poseArgs(t, tool, wobj));
}

// The three unnamed numbers are neither used nor logged; the call is handled like a plain move to
// a point.
bool JogService::jumpToPoint(RobotPosition t, int tool, int wobj, double, double, double)
{
    return startPointMove("IJogService::jumpToPoint", poseArgs(t, tool, wobj));
}

bool JogService::jumpLToPoint(RobotPosition t, int tool, int wobj, double, double, double)
{
    return startPointMove("IJogService::jumpLToPoint", poseArgs(t, tool, wobj));
}

// Unlike the moves to a point, this one hands real joint targets to the core. The log entry
// carries only the call name.
bool JogService::moveAbsJToPoint(JointPosition target)
{
    return core().run<bool>("IJogService::moveAbsJToPoint", {}, Service_Jog, true, false, [&] {
        if (core().snapshot().programRunning)
            return false;
        // Joined into one array of 14 in the state's order: 8 robot joints at index 0, then 6
        // external axes at index 8.
        double joints[14];
        std::copy(target.joint, target.joint + 8, joints);
        std::copy(target.ext, target.ext + 6, joints + 8);
        return core().startMove(4, joints);
    });
}

// Answers 0 whether or not something was moving, because the result of stopMove is dropped. It
// works without a link.
int JogService::stopMotion(int value)
{
    return core().run<int>("IJogService::stopMotion", arg(value), Service_Jog, false, Refused,
                           [] { core().stopMove(3); return 0; });
}

// --- zero point, load, tool, work object, units, independent axes -----------------------

int ZeroPointService::zeroPointState()
{
    return query<int>("IZeroPointService::zeroPointState", Service_ZeroPoint, 0,
                      [](const State& s) { return s.zeroPointState; });
}

// Ids 0 to 15 are accepted, as for tools and work objects; a refused id leaves the current
// selection in place.
bool LoadService::selectById(uint16_t id)
{
    return command("ILoadService::selectById", arg(int(id)), Service_Load, [id](State& s) {
        if (id > 15)
            return false;
        s.loadId = id;
        return true;
    });
}

bool Tool::selectById(uint16_t id)
{
    return command("ITool::selectById", arg(int(id)), Service_Tool, [id](State& s) {
        if (id > 15)
            return false;
        s.toolId = id;
        return true;
    });
}

// Sets only robotHold; other fields of the caller's record keep their contents.
bool Tool::toolRecord(uint16_t toolNo, ToolRecord* out)
{
    return core().run<bool>("ITool::toolRecord", arg(int(toolNo)), Service_Tool, false, false, [&] {
        // The number is checked before it is used as an index into toolHeldByRobot.
        if (!out || toolNo > 15)
            return false;
        out->robotHold = core().snapshot().toolHeldByRobot[toolNo];
        return true;
    });
}

bool Wobj::selectById(uint16_t id)
{
    return command("IWobj::selectById", arg(int(id)), Service_Wobj, [id](State& s) {
        if (id > 15)
            return false;
        s.wobjId = id;
        return true;
    });
}

// Makes the named unit the only active one. An unknown name returns false and leaves the state
// alone.
bool MechUnitService::activateUnit(std::string name)
{
    return command("IMechUnitService::activateUnit", arg(name), Service_MechUnit, [&](State& s) {
        // Works on a copy of the effective list and stores it whole afterwards, so the stored list
        // and the active index below always belong together.
        std::vector<MechUnitRecord> units = effectiveUnits(s);
        auto it = std::find_if(units.begin(), units.end(), [&](const MechUnitRecord& u) {
            // The name field may be filled to its last byte without a terminator, so its length is
            // bounded by the field size. The match is exact and case-sensitive.
            return std::string(u.name, strnlen(u.name, sizeof u.name)) == name;
        });
        if (it == units.end())
            return false;
        // Compares addresses, not names, so if two units share a name only the first one becomes
        // active.
        for (auto& u : units)
            u.active = &u == &*it ? 1 : 0;
        s.units = units;
        // The index refers to the list stored just above: activating the second of two units gives
        // their active flags 0 and 1 and an activeUnit of 1.
        s.activeUnit = int(it - units.begin());
        return true;
    });
}

int IndAxisService::configAvailable()
{
    return query<int>("IIndAxisService::configAvailable", Service_IndAxis, 0,
                      [](const State& s) { return s.indAxisAvailable; });
}

// Builds the configuration as a byte image from the unit list; the offsets in IndAxisConfig define
// its layout. The data block is only zeroed. Nothing is written unless both pointers are given.
int IndAxisService::readConfig(IndAxisConfig* config, IndAxisData* data)
{
    return core().run<int>("IIndAxisService::readConfig", {}, Service_IndAxis, false, Refused, [&] {
        if (!config || !data)
            return int(Malformed);
        const State s = core().snapshot();
        const auto units = effectiveUnits(s);
        // Clearing first matters below: the last byte of each unit name is not copied and stays
        // zero as the terminator, and units beyond the count read as empty.
        std::memset(config, 0, sizeof *config);
        std::memset(data, 0, sizeof *data);
        auto* b = config->bytes;
        // Units that do not fit into the fixed record table are left out, and the stored count
        // matches what was written.
        const int n = std::min<int>(int(units.size()), IndAxisConfig::UnitCount);
        b[IndAxisConfig::UnitCountOffset] = uint8_t(n);
        for (int u = 0; u < n; ++u) {
            uint8_t* rec = b + IndAxisConfig::UnitRecordsOffset + u * IndAxisConfig::UnitRecordSize;
            std::memcpy(rec, units[u].name, IndAxisConfig::UnitNameSize - 1);
            // A unit of type 0 has the robot's axis count; other types count as one axis.
            const int axes = units[u].type == 0 ? s.robotAxisCount : 1;
            rec[IndAxisConfig::UnitAxisCountOffset] = uint8_t(axes);
            // 0xFF marks a map entry without a joint. All six entries are filled first, then the
            // used ones are overwritten.
            std::memset(rec + IndAxisConfig::UnitJointMapOffset, 0xFF, 6);
            // With a six-axis robot first and another unit second, the robot's map is 0 to 5 and
            // the other unit's is 7 (6 + 1) followed by five 0xFF. At most six entries are
            // written, even when the axis count is higher.
            for (int a = 0; a < std::min(axes, 6); ++a)
                rec[IndAxisConfig::UnitJointMapOffset + a] = uint8_t(units[u].type == 0 ? a : 6 + u);
        }
        for (int a = 0; a < int(IndAxisConfig::AxisCount); ++a) {
            uint8_t* rec = b + IndAxisConfig::AxisRecordsOffset + a * IndAxisConfig::AxisRecordSize;
            // Every axis record gets joint index -1, since the zero left by memset would read as
            // joint 0. The 16-bit value is copied bytewise because its place in the byte array
            // need not be aligned.
            const int16_t joint = -1;
            std::memcpy(rec + IndAxisConfig::AxisJointIndexOffset, &joint, 2);
        }
        return 0;
    });
}

// Copies at most 14 flags. A larger count is accepted and leaves the rest of the caller's array
// untouched; a count of 0 copies nothing and still answers 0.
int IndAxisService::activeFlags(uint8_t* flags, int count)
{
    return core().run<int>("IIndAxisService::activeFlags", arg(count), Service_IndAxis, false,
                           Refused, [&] {
        if (!flags || count < 0)
            return int(Malformed);
        const State s = core().snapshot();
        std::copy(s.indAxisActive, s.indAxisActive + std::min(count, 14), flags);
        return 0;
    });
}

// The request must hold 14 bytes, one for each axis. A null request returns before the core is
// entered, so it does not appear in the log.
int IndAxisService::resetAxes(const uint8_t* request)
{
    if (!request)
        return Malformed;
    uint8_t req[14];
    std::copy(request, request + 14, req);
    return commandCode("IIndAxisService::resetAxes", {}, Service_IndAxis, [&req](State& s) {
        // Only the value 1 resets an axis; any other value leaves its flag as it is. A request
        // beginning 1, 0, 2 clears the first flag only.
        for (int i = 0; i < 14; ++i)
            if (req[i] == 1)
                s.indAxisActive[i] = 0;
        return 0;
    });
}

// --- IDebuger ----------------------------------------------------------------------------

DebugMode Debuger::debugMode()
{
    return query<DebugMode>("IDebuger::debugMode", Service_Debuger, Debug_Programming,
                            [](const State& s) { return DebugMode(s.debugMode); });
}

namespace {
// Common start for debug and automatic runs. All conditions are checked in the same update that
// sets programRunning, and a refusal comes before the out value or the state is touched.
int startRun(const char* name, int* recoveryCase, bool automatic)
{
    return commandCode(name, {}, Service_Debuger, [&](State& s) {
        const bool manual = s.deviceMode == 1 || s.deviceMode == 2;
        // An automatic run needs device mode 3, a debug run mode 1 or 2.
        if (automatic ? s.deviceMode != 3 : !manual)
            return int(Refused);
        // An emergency stop blocks both kinds. The enable matters only for debug runs, and only
        // when motionNeedsEnable is set.
        if (s.emergencyStop || (!automatic && s.motionNeedsEnable && !s.enabled))
            return int(Refused);
        // A negative recovery case means there is none, and the caller's preset is then left
        // alone. The program starts in either case; answerTrajectoryRecovery clears the case
        // later.
        if (recoveryCase && s.recoveryCase >= 0)
            *recoveryCase = s.recoveryCase;
        s.programRunning = true;
        // An automatic run leaves debugMode as it was, so debugActive can still report 1 during it
        // if that mode was set before.
        if (!automatic)
            s.debugMode = Debug_Debugging;
        return 0;
    });
}
// Common stop for both kinds of run; the two flags are only logged. Stopping is accepted when no
// program is running.
int stopRun(const char* name, bool a, bool b)
{
    const int code = commandCode(name, joinArgs({arg(int(a)), arg(int(b))}), Service_Debuger,
                                 [](State& s) { s.programRunning = false; return 0; });
    // Motion is stopped after the update and only when the command was accepted, so without a link
    // neither the program flag nor the motion changes here.
    if (code == 0)
        core().stopMove(0);
    return code;
}
} // namespace

int Debuger::startDebugRun(int* rc) { return startRun("IDebuger::startDebugRun", rc, false); }
int Debuger::startAutoRun(int* rc) { return startRun("IDebuger::startAutoRun", rc, true); }
int Debuger::stopDebugRun(bool a, bool b) { return stopRun("IDebuger::stopDebugRun", a, b); }
int Debuger::stopAutoRun(bool a, bool b) { return stopRun("IDebuger::stopAutoRun", a, b); }

// Reports a pending recovery case the way startRun does, but changes nothing: programRunning and
// debugMode stay as they are.
int Debuger::step(int* recoveryCase)
{
    return commandCode("IDebuger::step", {}, Service_Debuger, [&](State& s) {
        if (recoveryCase && s.recoveryCase >= 0)
            *recoveryCase = s.recoveryCase;
        return 0;
    });
}

// Either answer removes the pending case by setting it to -1; the choice itself is only logged.
int Debuger::answerTrajectoryRecovery(bool execute)
{
    return commandCode("IDebuger::answerTrajectoryRecovery", arg(int(execute)), Service_Debuger,
                       [](State& s) { s.recoveryCase = -1; return 0; });
}

int Debuger::startReleaseMode(int* out)
{
    return core().run<int>("IDebuger::startReleaseMode", {}, Service_Debuger, false, Refused, [&] {
        if (!out)
            return int(Malformed);
        *out = core().snapshot().startReleaseMode;
        return 0;
    });
}

int Debuger::debugActive()
{
    return query<int>("IDebuger::debugActive", Service_Debuger, 0,
                      [](const State& s) { return s.programRunning && s.debugMode == 1 ? 1 : 0; });
}

// --- IParseService -----------------------------------------------------------------------

int ParseService::parseNeeded(int* out)
{
    return core().run<int>("IParseService::parseNeeded", {}, Service_Parse, false, Refused, [&] {
        if (!out)
            return int(Malformed);
        *out = core().snapshot().parseNeeded;
        return 0;
    });
}

// Blocks the caller for the simulated parse time and then returns the configured result. The
// folder and request are only logged and do not influence the outcome.
int ParseService::triggerProjectParse(std::string folder, const ParseRequest* request)
{
    std::string bytes;
    // Writes the request bytes as decimal numbers with single spaces, such as "1 0 255". A null
    // request logs an empty text.
    if (request)
        for (uint8_t b : request->bytes)
            bytes += (bytes.empty() ? "" : " ") + std::to_string(b);
    return core().run<int>("IParseService::triggerProjectParse", joinArgs({arg(folder), bytes}),
                           Service_Parse, true, Refused, [] {
        const State s = core().snapshot();
        // Remembers which link the parse began on. If the generation differs after the wait, the
        // answer is NotConnected and parseNeeded keeps its value.
        const int generation = core().linkGeneration();
        core().sleepScaled(s.parseTimeMs);
        if (core().linkGeneration() != generation)
            return int(NotConnected);
        // Only a result of 0 clears parseNeeded, which is what waitProjectParsed looks at. The
        // result comes from the copy taken before the wait.
        if (s.parseResult == 0)
            core().update([](State& st) { st.parseNeeded = 0; });
        return s.parseResult;
    });
}

// Answers at once from parseNeeded, as the waiting happens inside triggerProjectParse. The timeout
// and flag are only logged.
bool ParseService::waitProjectParsed(int timeoutMs, int flag)
{
    return core().run<bool>("IParseService::waitProjectParsed", joinArgs({arg(timeoutMs), arg(flag)}),
                            Service_Parse, true, false, [] {
        return core().snapshot().parseNeeded == 0;
    });
}

// --- functional safety, hardware versions ------------------------------------------------

int FuncSafetyService::funcSafetyState()
{
    return query<int>("IFuncSafetyService::funcSafetyState", Service_FuncSafety, 0,
                      [](const State& s) { return s.funcSafetyState; });
}

int FuncSafetyService::passwordNeeded()
{
    return query<int>("IFuncSafetyService::passwordNeeded", Service_FuncSafety, 0,
                      [](const State& s) { return s.funcSafetyPasswordNeeded; });
}

int FuncSafetyService::checkPassword(int32_t password)
{
    // The password is never written to the call log.
    return core().run<int>("IFuncSafetyService::checkPassword", "***", Service_FuncSafety, true,
                           Refused, [password] {
        return core().snapshot().funcSafetyPassword == password ? 0 : int(Refused);
    });
}

bool VersionSource::fillHardwareVersion(HardwareVersionRecord* record)
{
    return core().run<bool>("IVersionSource::fillHardwareVersion", {}, Service_Hardware, false,
                            false, [record] {
        if (!record)
            return false;
        *record = core().snapshot().hardware;
        return true;
    });
}

// Points to a member of this service, so the caller must not delete it. Null tells the caller that
// the configuration has no version source.
IVersionSource* HardwareService::versionSource()
{
    core().record("IHardwareService::versionSource", {}, false);
    return core().snapshot().versionSourcePresent ? &m_source : nullptr;
}

// --- IUser -------------------------------------------------------------------------------

int User::currentMode()
{
    return query<int>("IUser::currentMode", Service_User, 0,
                      [](const State& s) { return s.userMode; });
}

// Logs in to the mode passed in and does not write to the reference. The mode changes only after
// all checks pass; the password is masked in the log.
int User::login(int& mode, std::string password)
{
    // Copied because the signal posted below may run after the caller's variable is gone.
    const int m = mode;
    const int code = core().run<int>("IUser::login", joinArgs({arg(m), "***"}), Service_User, false,
                                     Refused, [&] {
        int result = 0;
        // Check and mode change share one update, so the password compared is the one valid at the
        // moment of the change.
        core().update([&](State& s) {
            if (m < UserMode_Customer || m > UserMode_Factory) {
                result = Refused;
                return;
            }
            auto it = s.passwords.find(m);
            const std::string expected = it == s.passwords.end() ? std::string() : it->second;
            // Customer mode needs no password, which is why logout can return to it
            // unconditionally.
            if (m != UserMode_Customer && password != expected) {
                result = Refused;
                return;
            }
            s.userMode = m;
        });
        return result;
    });
    // The signal is posted after the update, so the new mode is already in the state when it is
    // sent. A failed login sends nothing.
    if (code == 0) {
        User* self = this;
        core().post("IUser::sigLogin", [self, m] { emit self->sigLogin(m); });
    }
    return code;
}

int User::logout()
{
    const int code = core().run<int>("IUser::logout", {}, Service_User, false, Refused, [] {
        core().update([](State& s) { s.userMode = UserMode_Customer; });
        return 0;
    });
    // Sent after every accepted logout, even when the mode was Customer already.
    if (code == 0) {
        User* self = this;
        core().post("IUser::sigLogOut", [self] { emit self->sigLogOut(); });
    }
    return code;
}

int User::changePassword(int& mode, std::string newPassword)
{
    const int m = mode;
    return core().run<int>("IUser::changePassword", joinArgs({arg(m), "***"}), Service_User, false,
                           Refused, [&] {
        // The range starts at Editor, as login never asks for a Customer password. Six bytes is
        // the limit because readStoredPassword copies no more than that.
        if (m < UserMode_Editor || m > UserMode_Factory || newPassword.size() > 6)
            return int(Refused);
        core().update([&](State& s) { s.passwords[m] = newPassword; });
        return 0;
    });
}

// Compares only: unlike login it neither changes the mode nor sends a signal. Customer mode passes
// with any text.
bool User::verifyPassword(int mode, std::string password)
{
    return core().run<bool>("IUser::verifyPassword", joinArgs({arg(mode), "***"}), Service_User,
                            false, false, [&] {
        const State s = core().snapshot();
        if (mode == UserMode_Customer)
            return true;
        auto it = s.passwords.find(mode);
        return (it == s.passwords.end() ? std::string() : it->second) == password;
    });
}

// Returns the password of the mode currently logged in, not of one the caller names. Texts shorter
// than six bytes are padded with zeros.
int User::readStoredPassword(StoredPasswordRecord* out)
{
    return core().run<int>("IUser::readStoredPassword", {}, Service_User, false, Refused, [out] {
        if (!out)
            return int(Malformed);
        const State s = core().snapshot();
        auto it = s.passwords.find(s.userMode);
        const std::string text = it == s.passwords.end() ? std::string() : it->second;
        std::memset(out->password, 0, sizeof out->password);
        std::memcpy(out->password, text.data(), std::min<std::size_t>(text.size(), 6));
        out->mode = s.userMode;
        return 0;
    });
}

int User::enableDeveloperDebug(int& on)
{
    const int v = on;
    return core().run<int>("IUser::enableDeveloperDebug", arg(v), Service_User, false, Refused, [v] {
        core().update([v](State& s) { s.developerDebug = v; });
        return 0;
    });
}

// --- ILanguage ---------------------------------------------------------------------------

bool LanguageService::isReady()
{
    // The language calls use -1 as their service number, as this object is not among those
    // getBusiness hands out.
    return query<bool>("ILanguage::isReady", -1, false,
                       [](const State& s) { return s.languageReady; });
}

// Fills the caller's structure from one snapshot, so the current language and the list agree. It
// has no result: a call that is not let through leaves the structure unchanged.
void LanguageService::getLanguageInfo(LanguageInfo* out)
{
    const Outcome o = core().enter("ILanguage::getLanguageInfo", {}, -1, false);
    if (o.fail || !out)
        return;
    const State s = core().snapshot();
    out->text1 = "language";
    out->text2 = s.languageCode;
    out->languageChosen = s.languageChosen;
    // The caller may reuse the structure, and languages from an earlier call must not remain in
    // the map.
    out->all.clear();
    // Starts with the code alone; the loop adds the display name when the code is in the list.
    // Otherwise the name stays empty but the code is still reported.
    out->current = {s.languageCode, {}};
    for (const Language& l : s.languages) {
        out->all[l.code] = {l.code, l.displayName};
        if (l.code == s.languageCode)
            out->current.displayName = l.displayName;
    }
}

// Needs no link. An unknown code, or languageSwitchSucceeds being off, returns false and keeps the
// old language; languageChosen is set only by a successful switch.
bool LanguageService::switchLanguage(std::string code)
{
    return core().run<bool>("ILanguage::switchLanguage", arg(code), -1, false, false, [&] {
        bool ok = false;
        core().update([&](State& s) {
            const bool known = std::any_of(s.languages.begin(), s.languages.end(),
                                           [&](const Language& l) { return l.code == code; });
            ok = known && s.languageSwitchSucceeds;
            if (ok) {
                s.languageCode = code;
                s.languageChosen = true;
            }
        });
        return ok;
    });
}

// --- IProject ----------------------------------------------------------------------------

int Project::startProject(int value)
{
    return core().run<int>("IProject::startProject", arg(value), Service_Project, true, Refused,
                           [] { return 0; });
}

int Project::parseReadiness()
{
    // The failure value is Refused rather than 0, so a call that was not let through is not read
    // as an answer of 0.
    return query<int>("IProject::parseReadiness", Service_Project, Refused,
                      [](const State& s) { return s.parseReadiness; });
}

std::string Project::activeProjectName()
{
    return query<std::string>("IProject::activeProjectName", Service_Project, {},
                              [](const State& s) { return s.activeProject; });
}

} // namespace sim
