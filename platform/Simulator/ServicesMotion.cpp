// Control, authority, coordinates, jogging, tools, units and program runs.

#include "ServiceCall_p.h"
#include "Services_p.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace sim {

// --- IControlAuthority -------------------------------------------------------------------

int ControlAuthority::setAuthority(int16_t authority, int speed)
{
    // Both fields are written in one command, so they change together or not at all.
    return commandCode("IControlAuthority::setAuthority", joinArgs({arg(authority), arg(speed)}),
                       Service_ControlAuthority, [&](State& s) {
        // Tested before the first write: a call refused during a program run leaves the authority
        // and the remote default speed as they were.
        if (s.programRunning)
            return int(Refused);
        s.authority = authority;
        // Zero or a negative speed means "keep the stored one". setAuthority(2, 0) changes the
        // authority alone, while setAuthority(2, 30) also makes 30 the remote default.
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

int ControlAuthority::remoteDefaultSpeed(int* out)
{
    return fillOut("IControlAuthority::remoteDefaultSpeed", Service_ControlAuthority, out,
                   [](const State& s) { return s.remoteDefaultSpeed; });
}

int ControlAuthority::stopFlag(uint8_t* out)
{
    return fillOut("IControlAuthority::stopFlag", Service_ControlAuthority, out,
                   [](const State& s) { return s.stopFlag; });
}

// --- IControlService ---------------------------------------------------------------------

int ControlService::setEnable(bool on)
{
    return commandCode("IControlService::setEnable", arg(int(on)), Service_Control,
                       [on](State& s) { s.enabled = on; return 0; });
}

int ControlService::setEmergencyStop(bool on)
{
    return commandCode("IControlService::setEmergencyStop", arg(int(on)), Service_Control,
                       [on](State& s) {
        s.emergencyStop = on;
        // Pressing the stop also drops the enable. Releasing it leaves the enable untouched, so a
        // manual run that needs it must wait for setEnable(true).
        if (on)
            s.enabled = false;
        return 0;
    });
}

int ControlService::resetAlarm(int phase)
{
    return commandCode("IControlService::resetAlarm", arg(phase), Service_Control,
                       [phase](State& s) {
        // Phase 1 is the one that clears the flags. Any other phase is answered with 0 and changes
        // nothing, so a caller cannot tell from the code whether an alarm was cleared.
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
        // startRun takes 1 and 2 as manual and 3 as automatic. A stored value outside 1 to 3 would
        // match neither, and no run could start.
        if (mode < 1 || mode > 3)
            return int(Refused);
        s.deviceMode = mode;
        return 0;
    });
}

int ControlService::deviceMode(int* out)
{
    return fillOut("IControlService::deviceMode", Service_Control, out,
                   [](const State& s) { return s.deviceMode; });
}

bool ControlService::setMechLock(uint8_t on)
{
    // The byte is a flag, not a number: any value but 0, 2 included, locks.
    return command("IControlService::setMechLock", arg(on), Service_Control,
                   [on](State& s) { s.mechLock = on != 0; return true; });
}

bool ControlService::setDynamicBrake(uint8_t on)
{
    return command("IControlService::setDynamicBrake", arg(on), Service_Control,
                   [on](State& s) { s.dynamicBrake = on != 0; return true; });
}

bool ControlService::setCooperation(uint8_t on)
{
    return command("IControlService::setCooperation", arg(on), Service_Control, [on](State& s) {
        // Without the offer the call fails in both directions, so switching off is refused too.
        if (!s.cooperationOffered)
            return false;
        // The state keeps the text of the cooperating pair rather than a flag; empty text stands
        // for no cooperation.
        s.cooperation = on ? "ROB1+STN1" : "";
        return true;
    });
}

int ControlService::acknowledgeCooperation(int value)
{
    // Nothing in the state is read or changed here: the acknowledgement is answered with 0
    // whatever the value.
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
        // The raw number is tested before the cast, so this method cannot store a CoordType
        // outside Coord_Joint to Coord_World.
        if (type < Coord_Joint || type > Coord_World)
            return false;
        s.jogCoordinate = static_cast<CoordType>(type);
        return true;
    });
}

bool CoordinateService::setPositionFormat(PosFormat format)
{
    return command("ICoordinateService::setPositionFormat", arg(int(format)), Service_Coordinate,
                   [format](State& s) {
        // An enum parameter can still carry a number that has no name, so the range is checked as
        // for a plain integer.
        if (format < PosFormat_Joint || format > PosFormat_World)
            return false;
        s.posFormat = format;
        return true;
    });
}

bool CoordinateService::currentJointPosition(JointPosition& out)
{
    return core().run<bool>("ICoordinateService::currentJointPosition", {}, Service_Coordinate,
                            false, false, [&] {
        // Both copies below read one snapshot, so the robot joints and the external axes belong to
        // the same moment.
        const State s = core().snapshot();
        // The 14 values are laid out as 8 robot joints followed by 6 external axes: indexes 0 to 7
        // go to joint, 8 to 13 to ext. The moves to a point use the same layout in the other
        // direction.
        std::copy(s.joints, s.joints + 8, out.joint);
        std::copy(s.joints + 8, s.joints + 14, out.ext);
        return true;
    });
}

bool CoordinateService::currentPosition(RobotPosition& out, int frame)
{
    return core().run<bool>("ICoordinateService::currentPosition", arg(frame), Service_Coordinate,
                            false, false, [&] {
        const State s = core().snapshot();
        double pose[6];
        // The pose is worked out from the joints on each call instead of being stored, so it
        // cannot drift away from what currentJointPosition reports.
        forwardKinematics(s.joints, pose);
        out.x = pose[0]; out.y = pose[1]; out.z = pose[2];
        out.a = pose[3]; out.b = pose[4]; out.c = pose[5];
        // No arm configuration is worked out: the four values are reported as 0.
        std::fill(out.cfg, out.cfg + 4, 0);
        // The six pose numbers say nothing about the external axes, so these are copied straight
        // from indexes 8 to 13.
        std::copy(s.joints + 8, s.joints + 14, out.e);
        return true;
    });
}

// --- IJogService -------------------------------------------------------------------------

int JogService::movingState(int* out)
{
    // Movement is asked of Core directly with isMoving, not read from a State snapshot as most
    // getters do.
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
        // The speed is unsigned, so only the upper end needs a test: 0 and 100 are taken, 101 is
        // refused. The flag is the one canChangeSpeed reports, so a caller can ask before trying.
        if (!s.canChangeSpeed || speed > 100)
            return false;
        s.jogSpeed = speed;
        return true;
    });
}

bool JogService::setJogMode(uint8_t mode)
{
    return command("IJogService::setJogMode", arg(int(mode)), Service_Jog, [mode](State& s) {
        // The mode is unsigned, so this one comparison limits it to 0 up to Step_User.
        if (mode > Step_User)
            return false;
        s.jogMode = mode;
        return true;
    });
}

int JogService::stepSizes(double out[3])
{
    return core().run<int>("IJogService::stepSizes", {}, Service_Jog, false, Refused, [&] {
        const State s = core().snapshot();
        // The order is joint, position, orientation, the same as setStepSizes writes. The caller
        // must provide room for three doubles.
        std::copy(s.stepSizes, s.stepSizes + 3, out);
        return 0;
    });
}

bool JogService::setStepSizes(double joint, double pos, double orient)
{
    return command("IJogService::setStepSizes", joinArgs({arg(joint), arg(pos), arg(orient)}),
                   Service_Jog, [=](State& s) {
        // One bad value rejects the whole set: (0.1, 0, 1) leaves all three stored sizes as they
        // were, so a step can never be set to zero from here.
        if (joint <= 0 || pos <= 0 || orient <= 0)
            return false;
        s.stepSizes[0] = joint; s.stepSizes[1] = pos; s.stepSizes[2] = orient;
        return true;
    });
}

bool JogService::alignStart(int32_t target)
{
    return core().run<bool>("IJogService::alignStart", arg(target), Service_Jog, true, false, [&] {
        // Target 0 is refused before startMove is reached. The move carries the number 2 and no
        // joint target; alignEnd passes the same number to stopMove, so the two must be changed
        // together.
        return target != 0 && core().startMove(2, nullptr);
    });
}

bool JogService::alignEnd(int value)
{
    return core().run<bool>("IJogService::alignEnd", arg(value), Service_Jog, true, false,
                            [] { return core().stopMove(2); });
}

bool JogService::backToZeroStart()
{
    // Number 1 ties this start to the stopMove(1) in backToZeroStop.
    return core().run<bool>("IJogService::backToZeroStart", {}, Service_Jog, true, false,
                            [] { return core().startMove(1, nullptr); });
}

bool JogService::backToZeroStop()
{
    return core().run<bool>("IJogService::backToZeroStop", {}, Service_Jog, true, false,
                            [] { return core().stopMove(1); });
}

bool JogService::jog(int axis, int dir, bool pressed)
{
    // A release travels over the link as a press does: without it the controller never
    // hears the stop (its watchdog has stopped the motion) and the panel sends it again.
    return core().run<bool>("IJogService::jog", joinArgs({arg(axis), arg(dir), arg(int(pressed))}),
                            Service_Jog, true, false,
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
bool startPointMove(const char* name, const std::string& args, const RobotPosition& t)
{
    // The four moves to a Cartesian point share this path and differ in the name they are called
    // under. Each ends as the same joint move, number 3, which stopMotion stops.
    return core().run<bool>(name, args, Service_Jog, true, false, [&t] {
        const State s = core().snapshot();
        // Refused before any target is worked out, so a running program keeps its motion.
        if (s.programRunning)
            return false;
        const double pose[6] = {t.x, t.y, t.z, t.a, t.b, t.c};
        double joints[14];
        // The array starts as a copy of the present joints, so that any element the steps below do
        // not write stays where the robot is now.
        std::copy(s.joints, s.joints + 14, joints);
        // The external axes come from the target itself, because the pose handed to the solver has
        // no place for them. They fill indexes 8 to 13.
        std::copy(t.e, t.e + 6, joints + 8);
        // The solver gets the wanted pose and the present joints, and puts its answer into the
        // prepared array. On failure nothing has been started yet, so returning is enough.
        if (!inverseKinematics(pose, s.joints, joints))
            return false;   // out of reach
        return core().startMove(3, joints);
    });
}
std::string poseArgs(const RobotPosition& p, int tool, int wobj)
{
    // The text lists the pose and the two numbers; the target's external axes are not part of it.
    return joinArgs({arg(p.x), arg(p.y), arg(p.z), arg(p.a), arg(p.b), arg(p.c), arg(tool), arg(wobj)});
}
} // namespace

bool JogService::moveJToPoint(RobotPosition t, int tool, int wobj)
{
    return startPointMove("IJogService::moveJToPoint", poseArgs(t, tool, wobj), t);
}

bool JogService::moveLToPoint(RobotPosition t, int tool, int wobj)
{
    return startPointMove("IJogService::moveLToPoint", poseArgs(t, tool, wobj), t);
}

bool JogService::jumpToPoint(RobotPosition t, int tool, int wobj, double, double, double)
{
    return startPointMove("IJogService::jumpToPoint", poseArgs(t, tool, wobj), t);
}

bool JogService::jumpLToPoint(RobotPosition t, int tool, int wobj, double, double, double)
{
    return startPointMove("IJogService::jumpLToPoint", poseArgs(t, tool, wobj), t);
}

bool JogService::moveAbsJToPoint(JointPosition target)
{
    return core().run<bool>("IJogService::moveAbsJToPoint", {}, Service_Jog, true, false, [&] {
        // The same refusal as in startPointMove, repeated because this move does not pass through
        // it.
        if (core().snapshot().programRunning)
            return false;
        // No starting copy is needed here: 8 joints and 6 external axes fill all 14 elements. The
        // target is already in joints, so there is no inverse kinematics that could fail.
        double joints[14];
        std::copy(target.joint, target.joint + 8, joints);
        std::copy(target.ext, target.ext + 6, joints + 8);
        return core().startMove(4, joints);
    });
}

int JogService::stopMotion(int value)
{
    // What stopMove returns is dropped, so the stop is answered with 0 even if there was nothing
    // to stop.
    return core().run<int>("IJogService::stopMotion", arg(value), Service_Jog, true, Refused,
                           [] { core().stopMove(3); return 0; });
}

// --- zero point, load, tool, work object, units, independent axes -----------------------

int ZeroPointService::zeroPointState()
{
    return query<int>("IZeroPointService::zeroPointState", Service_ZeroPoint, 0,
                      [](const State& s) { return s.zeroPointState; });
}

bool LoadService::selectById(uint16_t id)
{
    return command("ILoadService::selectById", arg(int(id)), Service_Load, [id](State& s) {
        // Numbers 0 to 15 are valid, the same limit as for tools and work objects. A refused
        // number keeps the present selection.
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

bool Tool::toolRecord(uint16_t toolNo, ToolRecord* out)
{
    return core().run<bool>("ITool::toolRecord", arg(int(toolNo)), Service_Tool, false, false, [&] {
        // The limit has to be tested before toolNo is used as an index below; 15 is the last
        // number let through.
        if (!out || toolNo > 15)
            return false;
        // robotHold is the one field written. Whatever else the caller's record holds stays as it
        // was.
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

bool MechUnitService::activateUnit(std::string name)
{
    return command("IMechUnitService::activateUnit", arg(name), Service_MechUnit, [&](State& s) {
        // The search and the changes work on a local list, so an unknown name leaves the state
        // untouched.
        std::vector<MechUnitRecord> units = effectiveUnits(s);
        auto it = std::find_if(units.begin(), units.end(), [&](const MechUnitRecord& u) {
            // The name is a fixed-size array that may be filled to its last byte without a
            // terminator. strnlen stops at the array's size, where strlen could read past it.
            return std::string(u.name, strnlen(u.name, sizeof u.name)) == name;
        });
        if (it == units.end())
            return false;
        // Comparing addresses rather than names leaves exactly one unit active, even if two share
        // a name; find_if then picks the first.
        for (auto& u : units)
            u.active = &u == &*it ? 1 : 0;
        s.units = units;
        // The index counts from the start of the local list. It fits s.units as well because that
        // list was stored just before; a match on the third unit gives 2.
        s.activeUnit = int(it - units.begin());
        return true;
    });
}

int IndAxisService::configAvailable()
{
    return query<int>("IIndAxisService::configAvailable", Service_IndAxis, 0,
                      [](const State& s) { return s.indAxisAvailable; });
}

int IndAxisService::readConfig(IndAxisConfig* config, IndAxisData* data)
{
    return core().run<int>("IIndAxisService::readConfig", {}, Service_IndAxis, false, Refused, [&] {
        if (!config || !data)
            return int(Malformed);
        // The data record is handed back as all zero bytes; only config is filled from the state.
        std::memset(data, 0, sizeof *data);
        fillIndAxisConfig(core().snapshot(), config);
        return 0;
    });
}

int IndAxisService::activeFlags(uint8_t* flags, int count)
{
    return core().run<int>("IIndAxisService::activeFlags", arg(count), Service_IndAxis, false,
                           Refused, [&] {
        // A negative count would put the end of the copy before its beginning, so it is turned
        // away together with a null buffer.
        if (!flags || count < 0)
            return int(Malformed);
        const State s = core().snapshot();
        // There are 14 flags. A count of 6 writes the first 6; a count of 20 writes 14 and leaves
        // the last 6 bytes of the buffer untouched.
        std::copy(s.indAxisActive, s.indAxisActive + std::min(count, 14), flags);
        return 0;
    });
}

int IndAxisService::resetAxes(const uint8_t* request)
{
    // This test stands before the command because the copy below already reads through the
    // pointer.
    if (!request)
        return Malformed;
    uint8_t req[14];
    // The caller must supply 14 bytes, one for each axis. The command then works on this copy.
    std::copy(request, request + 14, req);
    return commandCode("IIndAxisService::resetAxes", {}, Service_IndAxis, [&req](State& s) {
        // Only the value 1 asks for a reset. An axis with 0, 2 or any other byte keeps its flag.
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
// A debug run in hold-to-run release mode (0) lasts while the start or step key is held: the
// controller takes it as a held press whose stop must come (Motion.cpp).
int startRun(const char* name, int* recoveryCase, bool automatic, bool step = false)
{
    // Debug start, automatic start and single step all come through here. The checks and the
    // changes happen inside one update, and the two locals carry the outcome out of it.
    return core().run<int>(name, {}, Service_Debuger, true, Refused, [&] {
        int code = 0;
        bool held = false;
        core().update([&](State& s) {
            const bool manual = s.deviceMode == 1 || s.deviceMode == 2;
            // An automatic start needs device mode 3, a debug run or step needs 1 or 2.
            // startDebugRun in mode 3 is therefore refused, and so is startAutoRun in mode 1.
            if (automatic ? s.deviceMode != 3 : !manual) {
                code = int(Refused);
                return;
            }
            // The emergency stop blocks both kinds of run. The enable counts only for a manual
            // one, and only when motionNeedsEnable is set, so an automatic run starts without it.
            if (s.emergencyStop || (!automatic && s.motionNeedsEnable && !s.enabled)) {
                code = int(Refused);
                return;
            }
            // A negative recoveryCase means there is none. The caller's integer is then not
            // written, so it should be set before the call. A pending case is reported but does
            // not prevent the start.
            if (recoveryCase && s.recoveryCase >= 0)
                *recoveryCase = s.recoveryCase;
            // A step outside hold-to-run mode runs one line and is done at once.
            if (step && s.startReleaseMode != 0)
                return;
            s.programRunning = true;
            // An automatic run leaves debugMode as it is; debugActive depends on this to tell the
            // two kinds apart.
            if (!automatic)
                s.debugMode = Debug_Debugging;
            held = !automatic && s.startReleaseMode == 0;
        });
        // Called after update has returned rather than from inside its callback. A refused start,
        // or a step that ends at once, has left the callback before held could be set.
        if (held)
            core().holdProgramRun();
        return code;
    });
}
int stopRun(const char* name, bool a, bool b)
{
    // The program is marked as stopped first, and the movement is stopped only afterwards.
    const int code = commandCode(name, joinArgs({arg(int(a)), arg(int(b))}), Service_Debuger,
                                 [](State& s) { s.programRunning = false; return 0; });
    // If the command did not get through, the movement is left alone as well and the caller
    // receives the code.
    if (code == 0)
        core().stopMove(0);
    return code;
}
} // namespace

int Debuger::startDebugRun(int* rc) { return startRun("IDebuger::startDebugRun", rc, false); }
int Debuger::startAutoRun(int* rc) { return startRun("IDebuger::startAutoRun", rc, true); }
int Debuger::stopDebugRun(bool a, bool b) { return stopRun("IDebuger::stopDebugRun", a, b); }
int Debuger::stopAutoRun(bool a, bool b) { return stopRun("IDebuger::stopAutoRun", a, b); }

int Debuger::step(int* recoveryCase)
{
    return startRun("IDebuger::step", recoveryCase, false, true);
}

int Debuger::answerTrajectoryRecovery(bool execute)
{
    // Either answer settles the question: the case goes back to -1, the value startRun takes as
    // nothing to recover.
    return commandCode("IDebuger::answerTrajectoryRecovery", arg(int(execute)), Service_Debuger,
                       [](State& s) { s.recoveryCase = -1; return 0; });
}

int Debuger::startReleaseMode(int* out)
{
    return fillOut("IDebuger::startReleaseMode", Service_Debuger, out,
                   [](const State& s) { return s.startReleaseMode; });
}

int Debuger::debugActive()
{
    // Two conditions are needed because stopRun clears programRunning but leaves debugMode
    // standing.
    return query<int>("IDebuger::debugActive", Service_Debuger, 0,
                      [](const State& s) { return s.programRunning && s.debugMode == 1 ? 1 : 0; });
}

// --- IParseService -----------------------------------------------------------------------

int ParseService::parseNeeded(int* out)
{
    return fillOut("IParseService::parseNeeded", Service_Parse, out,
                   [](const State& s) { return s.parseNeeded; });
}

int ParseService::triggerProjectParse(std::string folder, const ParseRequest* request)
{
    // The request is written out as decimal numbers with spaces between: bytes 1, 2, 255 become "1
    // 2 255". Without a request the text stays empty.
    std::string bytes;
    if (request)
        for (uint8_t b : request->bytes)
            bytes += (bytes.empty() ? "" : " ") + std::to_string(b);
    return core().run<int>("IParseService::triggerProjectParse", joinArgs({arg(folder), bytes}),
                           Service_Parse, true, Refused, [] {
        // The parse time and the result are fixed here, so a change to the state during the sleep
        // affects the next parse, not this one.
        const State s = core().snapshot();
        // Remembered so that a link lost or renewed during the sleep can be noticed afterwards.
        const int generation = core().callGeneration();
        // Marks the parse as under way for waitProjectParsed. Each way out below must call
        // parse::end, or a waiter is left with a parse that never finishes.
        parse::begin();
        core().sleepScaled(s.parseTimeMs, generation);
        // The link changed while parsing, so this call has no result to give: parseNeeded keeps
        // its old value and the caller gets NotConnected.
        if (core().linkGeneration() != generation) {
            parse::end();
            return int(NotConnected);
        }
        // Result 0 clears the flag and any other result sets it to 1. This comes before parse::end
        // so that a waiter released by it already finds the new value.
        core().update([&](State& st) { st.parseNeeded = s.parseResult == 0 ? 0 : 1; });
        parse::end();
        return s.parseResult;
    });
}

bool ParseService::waitProjectParsed(int timeoutMs, int flag)
{
    // Waits on the same parse state that triggerProjectParse opens and closes, for as long as
    // timeoutMs allows.
    return core().run<bool>("IParseService::waitProjectParsed", joinArgs({arg(timeoutMs), arg(flag)}),
                            Service_Parse, true, false, [timeoutMs] { return parse::wait(timeoutMs); });
}

} // namespace sim
