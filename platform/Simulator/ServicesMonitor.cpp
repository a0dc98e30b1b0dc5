// The monitor, the alarm log and the hardware versions.

#include "ServiceCall_p.h"
#include "Services_p.h"

#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {

// --- IMonitor ----------------------------------------------------------------------------

#define MONITOR_QUERY(T, fn, fail, expr)                                                  \
    T Monitor::fn()                                                                        \
    {                                                                                      \
        return query<T>("IMonitor::" #fn, Service_Monitor, fail,                           \
                        [](const State& s) { return static_cast<T>(expr); });              \
    }

// Each use defines one getter that evaluates its last argument on the state s and converts it to
// T; the third argument is the value for a failed call. The method name also becomes the call
// name, as in "IMonitor::pendantVersion", so renaming a method changes that text too. Commas in an
// expression must stay inside parentheses, or the preprocessor splits it into extra arguments.
MONITOR_QUERY(std::string, pendantVersion, {}, s.pendantVersion)
MONITOR_QUERY(bool, isPowerFailSaving, false, s.powerFailSaving)
MONITOR_QUERY(uint32_t, hardwareVersion, 0, s.hardwareVersion)
MONITOR_QUERY(std::string, requiredPendantVersion, {}, localText(s, s.requiredPendantVersion))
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
    // The list is replaced only when the body runs. On Refused, out still holds whatever the
    // caller had in it, so the return code has to be checked first.
    return core().run<int>("IMonitor::versionList", {}, Service_Monitor, false, Refused, [&] {
        out = effectiveVersionList(core().snapshot());
        return 0;
    });
}

bool Monitor::robotModel(char* buf)
{
    return core().run<bool>("IMonitor::robotModel", {}, Service_Monitor, false, false, [&] {
        if (!buf)
            return false;
        const std::string model = core().snapshot().robotModel;
        // The caller's buffer must have room for 128 bytes: at most 127 of text plus the
        // terminator. A model name of 130 bytes is cut to 127, with the zero at index 127.
        const std::size_t n = std::min<std::size_t>(model.size(), 127);
        std::memcpy(buf, model.data(), n);
        buf[n] = '\0';
        return true;
    });
}

bool Monitor::currentDisplayPosition(double out[8])
{
    return core().run<bool>("IMonitor::currentDisplayPosition", {}, Service_Monitor, false,
                            false, [&] {
        const State s = core().snapshot();
        // Joint format copies stored joint values, and their number depends on the state; every
        // other format gets a pose computed from those same joints.
        if (s.posFormat == PosFormat_Joint) {
            const int n = std::clamp(s.displayedAxisCount & 0xFF, 0, std::clamp(s.positionValuesWritten, 0, 14));
            std::copy(s.joints, s.joints + n, out);
        } else {
            double pose[6];
            forwardKinematics(s.joints, pose);
            // A pose fills six elements, so out[6] and out[7] keep what the caller had there.
            std::copy(pose, pose + 6, out);
        }
        return true;
    });
}

const std::vector<MechUnitRecord>& Monitor::mechUnitList()
{
    // Each thread copies from its own snapshot while the controller thread changes the list.
    thread_local std::vector<MechUnitRecord> snapshot;
    core().record("IMonitor::mechUnitList", {}, false);
    // Assigning here overwrites the list that an earlier call on this thread returned by
    // reference. A caller that needs the units beyond its next call must copy them.
    snapshot = effectiveUnits(core().snapshot());
    return snapshot;
}

// --- IWarnInfo ---------------------------------------------------------------------------

int WarnInfo::init()
{
    // There is nothing to set up, but the call still goes through run, so it can end in Refused
    // like the other commands.
    return core().run<int>("IWarnInfo::init", {}, Service_WarnInfo, false, Refused, [] { return 0; });
}

int WarnInfo::notifyStartup(int value)
{
    return core().run<int>("IWarnInfo::notifyStartup", arg(value), Service_WarnInfo, false,
                           Refused, [] { return 0; });
}

const std::vector<WarnRecord>& WarnInfo::readWarnings(int start, int count)
{
    thread_local std::vector<WarnRecord> snapshot;
    // The list is emptied before the call is admitted. A failed call thus returns an empty list
    // and not the records left from the previous read on this thread.
    snapshot.clear();
    const Outcome o = core().enter("IWarnInfo::readWarnings", joinArgs({arg(start), arg(count)}),
                                   Service_WarnInfo, false);
    if (o.fail)
        return snapshot;
    const State s = core().snapshot();
    // Both ends are limited to the stored alarms. With 10 alarms, start 8 and count 5 give from 8
    // and to 10, hence two records. A negative start counts as 0, and a negative count gives an
    // empty list.
    const int from = std::clamp(start, 0, int(s.alarms.size()));
    const int to = std::clamp(from + std::max(0, count), from, int(s.alarms.size()));
    snapshot.assign(s.alarms.begin() + from, s.alarms.begin() + to);
    // The text is localized in the copies only; the stored alarms keep their original content, so
    // each read follows the state at that moment.
    for (WarnRecord& r : snapshot)
        r.content = localText(s, r.content);
    return snapshot;
}

int WarnInfo::clearAll()
{
    // Lists already handed out by readWarnings are copies and keep their records after this.
    return commandCode("IWarnInfo::clearAll", {}, Service_WarnInfo, [](State& s) {
        s.alarms.clear();
        return 0;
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
        const State s = core().snapshot();
        // A configured text takes precedence over the stored number. It is compared by value here,
        // so a text of "0042" matches the password 42.
        const int32_t expected = s.panel.funcSafetyPasswordText.empty()
            ? s.funcSafetyPassword : int32_t(std::strtol(s.panel.funcSafetyPasswordText.c_str(), nullptr, 10));
        return expected == password ? 0 : int(Refused);
    });
}

int FuncSafetyService::checkPasswordText(const std::string& digits)
{
    return core().run<int>("IFuncSafetyService::checkPasswordText", "***", Service_FuncSafety, true,
                           Refused, [digits] {
        const State s = core().snapshot();
        // The same precedence applies, but the comparison is by characters: "0042" matches only
        // "0042", not "42". Without a configured text, the stored number is written out in decimal
        // with no leading zeros.
        const std::string expected = s.panel.funcSafetyPasswordText.empty()
            ? std::to_string(s.funcSafetyPassword) : s.panel.funcSafetyPasswordText;
        // The conditional covers the whole condition, so empty input gives Refused just as a
        // mismatch does.
        return !digits.empty() && digits == expected ? 0 : int(Refused);
    });
}

bool VersionSource::fillHardwareVersion(HardwareVersionRecord* record)
{
    return core().run<bool>("IVersionSource::fillHardwareVersion", {}, Service_Hardware, false,
                            false, [record] {
        // A null record yields false, the same result as a failed call; in both cases nothing is
        // written.
        if (!record)
            return false;
        *record = core().snapshot().hardware;
        return true;
    });
}

IVersionSource* HardwareService::versionSource()
{
    core().record("IHardwareService::versionSource", {}, false);
    // The source is a member of this service and stays owned by it. The flag is read on every
    // call, so the answer can change between calls, while a pointer obtained earlier still refers
    // to the same member.
    return core().snapshot().versionSourcePresent ? &m_source : nullptr;
}

} // namespace sim
