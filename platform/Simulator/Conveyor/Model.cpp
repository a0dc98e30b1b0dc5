// The model library's view of the controller: identity, user, state checks, positions and
// the motion calls of vision calibration, answered from the one simulated state.

#include "ControllerSide.h"

#include "../ServiceCall_p.h"
#include "../Vision/VisionSide.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace sim {
namespace model {

namespace {
// Core::enter looks up availability only for numbers from 0 up, so -1 lies outside
// setServiceAvailable.
constexpr int NoService = -1;
// Kept apart from State, so neither a snapshot nor Core::configure carries it.
std::atomic<bool> g_visionCalibrating{false};

// Answers of the model library's own state checks where the state has none: every mask is
// allowed except 0x100000 (the remote-control right is not taken by the pendant).
bool defaultCheck(uint64_t mask) { return mask != 0x100000; }
}

// Goes through derivedOnline, so a set onlineOverride wins over the link.
bool deviceIsOnline()
{
    return query<bool>("Technology::Device_IsOnline", NoService, false,
                       [](const State& s) { return derivedOnline(s); });
}

std::string deviceIp()
{
    return query<std::string>("Technology::Device_GetIp", NoService, std::string(),
                              [](const State& s) { return s.address; });
}

int userMode()
{
    return query<int>("Technology::User_GetCurrentMode", NoService, -1,
                      [](const State& s) { return s.userMode; });
}

// An entry for exactly this mask in conveyor.checks decides; without one defaultCheck does. report
// only controls whether a refusal leaves a tip, not the answer.
bool statusCheck(uint64_t mask, bool report)
{
    // Holds the longest text: 0x, 16 hex digits, a comma, one digit and the end zero take 21
    // bytes.
    char args[48];
    std::snprintf(args, sizeof args, "0x%llX,%d", static_cast<unsigned long long>(mask), int(report));
    return core().run<bool>("Technology::StatusCheck", args, NoService, false, false, [&] {
        const bool answer = core().read([&](const State& s) {
            auto it = s.conveyor.checks.find(mask);
            return it != s.conveyor.checks.end() ? it->second : defaultCheck(mask);
        });
        if (!answer && report) {
            char text[64];
            std::snprintf(text, sizeof text, "状态检查未通过(0x%llX)",
                          static_cast<unsigned long long>(mask));
            core().recordTip(text);
        }
        return answer;
    });
}

// name128 must point to 128 bytes; null gives Malformed. A nonzero robotNameResult is returned as
// it is and leaves the buffer untouched.
int robotName(char* name128)
{
    return core().run<int>("Technology::System_GetRobotName", {}, NoService, false, Refused, [&] {
        if (!name128)
            return int(Malformed);
        const State s = core().snapshot();
        if (s.conveyor.robotNameResult != 0)
            return s.conveyor.robotNameResult;
        // The buffer is cleared and at most 127 bytes are copied, so even a cut name ends in a
        // zero: of 200 bytes the first 127 remain.
        std::memset(name128, 0, 128);
        std::memcpy(name128, s.conveyor.robotName.data(), std::min<size_t>(s.conveyor.robotName.size(), 127));
        return 0;
    });
}

int rcVersion(int& major, int& minor, int& patch)
{
    return core().run<int>("Technology::Monitor_GetRcVersionNum", {}, NoService, true, Refused, [&] {
        const State s = core().snapshot();
        if (s.conveyor.versionResult != 0)
            return s.conveyor.versionResult;
        // Parsed into locals first, so the caller's numbers change only when all three are found:
        // 2.5 gives Malformed, 2.5.1 gives 2, 5 and 1.
        int a = 0, b = 0, c = 0;
        if (std::sscanf(s.controllerVersion.c_str(), "%d.%d.%d", &a, &b, &c) != 3)
            return int(Malformed);
        major = a;
        minor = b;
        patch = c;
        return 0;
    });
}

std::string rcVersionName()
{
    return query<std::string>("Technology::Monitor_GetRCVersionName", NoService, std::string(),
                              [](const State& s) { return s.controllerVersion; });
}

// The pose is computed from the joints in the state; tool and wobj appear only in the recorded
// arguments and do not shift it.
int curPos(int tool, int wobj, int& status, tagRobPos& pos)
{
    return core().run<int>("Technology::GetCurPos", joinArgs({arg(tool), arg(wobj)}), NoService,
                           true, Refused, [&] {
        const State s = core().snapshot();
        double pose[6];
        forwardKinematics(s.joints, pose);
        std::memset(&pos, 0, sizeof pos);
        std::copy(pose, pose + 6, pos.Pos);
        // State::joints has 14 places: 0 to 7 go to the robot's joints, 8 to 13 to the external
        // axes. curJPos and moveStart rely on the same split.
        std::copy(s.joints + 8, s.joints + 14, pos.Ext);
        status = 0;
        return 0;
    });
}

int curJPos(tagJPos& pos)
{
    vision::advance();   // a calibration move in progress has carried the joints on
    return core().run<int>("Technology::GetCurJPos", {}, NoService, true, Refused, [&] {
        const State s = core().snapshot();
        std::copy(s.joints, s.joints + 8, pos.Joint);
        std::copy(s.joints + 8, s.joints + 14, pos.Ext);
        return 0;
    });
}

int toolId()
{
    return query<int>("Technology::Tool_GetCurrentId", NoService, -1,
                      [](const State& s) { return s.toolId; });
}

// Numbers 0 to 99 all give the one user frame of the state; others are refused and leave data
// untouched. Fields not set below read as zero.
int wobjParam(int number, _WobjData_& data)
{
    return core().run<int>("Technology::Wobj_GetParam", arg(number), NoService, true, Refused, [&] {
        if (number < 0 || number > 99)
            return int(Refused);
        const State s = core().snapshot();
        std::memset(&data, 0, sizeof data);
        data.RobHold = 0;
        data.UFProg = 1;
        std::copy(s.conveyor.userFrame.begin(), s.conveyor.userFrame.end(), data.UFrame);
        return 0;
    });
}

int axisCount()
{
    return query<int>("Technology::RobotArm_AxisCount", NoService, -1,
                      [](const State& s) { return s.robotAxisCount; });
}

// eight must have room for 8 doubles; null gives false.
bool axisLimit(bool positive, double* eight)
{
    return core().run<bool>(positive ? "Technology::Monitor_GetAxisPositiveLimit"
                                     : "Technology::Monitor_GetAxisNegativeLimit",
                            {}, NoService, false, false, [&] {
        if (!eight)
            return false;
        const State s = core().snapshot();
        std::copy_n(positive ? s.jointMax : s.jointMin, 8, eight);
        return true;
    });
}

int mechUnitAxisNumber()
{
    return query<int>("Technology::Monitor_GetRobotMechUnitAxisNumber", NoService, -1,
                      [](const State& s) { return s.robotAxisCount; });
}

// Has nothing to read ahead, because mechUnitData takes its values from the state at the time of
// its own call.
int readMechUnitData()
{
    return core().run<int>("Technology::MechUnit_ReadConfigAndCalibData", {}, NoService, true,
                           Refused, [] { return 0; });
}

// Either pointer may be null and is then skipped. The answer is a single unit with the state's
// axis count, and zeros for the calibration.
void mechUnitData(_MECH_UNITS_CFG_DATA_* cfg, _MECH_UNITS_CALIB_DATA_* calib)
{
    core().record("Technology::MechUnit_GetData", {}, false);
    const State s = core().snapshot();
    if (cfg) {
        std::memset(cfg, 0, sizeof *cfg);
        cfg->UnitCount = 1;
        cfg->AxisCount[0] = s.robotAxisCount;
        for (int i = 0; i < 8; ++i)
            cfg->GearRatio[0][i] = 100.0;
        std::memcpy(cfg->NoIndependentAxes, &s.vision.noIndependentAxes, 2);
    }
    if (calib)
        std::memset(calib, 0, sizeof *calib);
}

// flags needs room for 14 entries; count is set only on success.
int indAxisInUse(unsigned char* flags, int& count)
{
    return core().run<int>("Technology::MechUnit_ReadIndAxisInUsing", {}, NoService, true,
                           Refused, [&] {
        if (!flags)
            return int(Malformed);
        const State s = core().snapshot();
        std::copy(s.indAxisActive, s.indAxisActive + 14, flags);
        count = 14;
        return 0;
    });
}

int communicationMode(int& mode, int& sub)
{
    return core().run<int>("Technology::RCConfig_ReadCommunicationMode", {}, NoService, true,
                           Refused, [&] {
        mode = core().snapshot().visionCamera.communicationMode;
        sub = 0;
        return 0;
    });
}

// The caller supplies the operation name that goes to run. The target is laid out in the same 14
// places that curJPos reads back.
bool moveStart(const tagJPos& target, const char* name)
{
    return core().run<bool>(name, {}, NoService, true, false, [&] {
        double joints[14];
        std::copy(target.Joint, target.Joint + 8, joints);
        std::copy(target.Ext, target.Ext + 6, joints + 8);
        return core().startMove(4, joints);
    });
}

// Asks only whether anything is moving, so true does not say that a target was reached.
bool moveFinished()
{
    return core().run<bool>("Technology::Motion_IsMovingFinished", {}, NoService, false, false,
                            [] { return core().isMoving() == 0; });
}

// Passes stopMove the same first argument that moveStart passes startMove; change the two
// together.
bool moveStop(const char* name)
{
    return core().run<bool>(name, {}, NoService, false, false, [] { return core().stopMove(4); });
}

void setVisionCalibrating(bool on)
{
    core().record("Technology::Motion_SetIsVisionCalibrating", arg(int(on)), false);
    g_visionCalibrating = on;
}

bool visionCalibrating() { return g_visionCalibrating.load(); }

} // namespace model
} // namespace sim

namespace sim {
namespace model {
bool dataServiceReady()
{
    return query<bool>("Datrel::ready", -1, false,
                       [](const State& s) { return s.conveyor.dataServiceReady; });
}
} // namespace model
} // namespace sim
