// The controller's side of the vision camera: it keeps the settings the pendant writes,
// connects to the scripted camera, triggers it by text or by an edge on the trigger output,
// and takes in its reply when asked.

#include "CameraSide_p.h"
#include "Vision.h"
#include "VisionCamera.h"
#include "VisionSide.h"

#include "../Conveyor/Bytes_p.h"
#include "../Conveyor/Conveyor.h"
#include "../ServiceCall_p.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {
namespace vision {

using conveyor::BadRequest;
using conveyor::getLe;
using conveyor::putLe;

namespace {
constexpr int D = 6;

std::string field(const uint8_t* rec, int offset, size_t size)
{
    const auto* c = reinterpret_cast<const char*>(rec + offset);
    return std::string(c, strnlen(c, size));
}

// The camera's answer has arrived when it was triggered, answers, and its latency is over.
bool answered(const VisionCameraState& c, int64_t now)
{
    return c.connected && !c.silent && c.triggeredAtMs >= 0 && now - c.triggeredAtMs >= c.replyLatencyMs;
}

// What a camera that sees the robot answers now: the camera model's pixels of the flange at
// the robot's joints, in the reply format the pendant wrote.  Empty when the camera does
// not see the robot or the model cannot be inverted.  Outside the state's lock.
std::string seenReply()
{
    if (!core().read([](const State& s) { return s.visionCamera.seesRobot; }))
        return {};
    advance();   // the joints where a calibration move has put them by now
    const State s = core().snapshot();
    double u = 0, v = 0;
    if (!pixelsAt(s.joints, u, v))
        return {};
    const VisionCameraState& c = s.visionCamera;
    char number[2][32];
    std::snprintf(number[0], sizeof number[0], "%.6f", u);
    std::snprintf(number[1], sizeof number[1], "%.6f", v);
    // As a camera set up for the pendant's format sends it: head, separator, X, separator, Y,
    // terminator.
    const std::string separator = c.separator.empty() ? std::string(",") : c.separator;
    return c.head + separator + number[0] + separator + number[1] + c.terminator;
}

void trigger(VisionCameraState& c, const std::string& seen)
{
    ++c.triggers;
    c.triggeredAtMs = conveyor::nowMs();
    c.takeInRequested = false;
    c.received.clear();
    if (c.seesRobot && !seen.empty())
        c.reply = seen;
}
} // namespace

int cameraTcpParams(int dir, uint8_t* rec)
{
    if (dir != 2)
        return BadRequest;
    core().update([&](State& s) {
        VisionCameraState& c = s.visionCamera;
        c.ip = field(rec, D, 16);
        c.separator = field(rec, 22, 8);
        c.terminator = field(rec, 30, 8);
        c.port = getLe<uint32_t>(rec, 38);
        c.trigger = field(rec, 42, 16);
        c.head = field(rec, 58, 8);
    });
    return 0;
}

int cameraTriggerParams(int dir, uint8_t* rec)
{
    if (dir != 2 || rec[D] > 1 || rec[D + 2] > 1)
        return BadRequest;
    core().update([&](State& s) {
        s.visionCamera.triggerType = rec[D];
        s.visionCamera.triggerIoId = rec[D + 1];
        s.visionCamera.triggerIoEdge = rec[D + 2];
    });
    return 0;
}

int cameraCommand(int dir, uint8_t* rec)
{
    if (dir == 1) {
        const int64_t now = conveyor::nowMs();
        int32_t state = 1;
        bool connected = false;
        core().update([&](State& s) {
            VisionCameraState& c = s.visionCamera;
            connected = c.connected;
            if (c.takeInRequested && answered(c, now)) {
                c.received = c.reply;
                state = 0;
            }
        });
        putLe<int32_t>(rec, D, state);
        putLe<int32_t>(rec, D + 4, connected ? 1 : 0);
        return 0;
    }
    const uint32_t sub = getLe<uint32_t>(rec, D);
    if (sub != 1 && sub != 2 && sub != 3 && sub != 5)
        return BadRequest;
    const std::string seen = sub == 1 ? seenReply() : std::string();
    core().update([&](State& s) {
        VisionCameraState& c = s.visionCamera;
        if (sub == 5)
            c.connected = c.reachable;
        else if (sub == 3)
            c.connected = false;
        else if (sub == 2)
            c.takeInRequested = true;
        else if (c.connected)
            trigger(c, seen);
    });
    return 0;
}

int cameraNames(uint8_t* p, uint8_t*)
{
    if (p[0] != 2)
        return BadRequest;
    core().update([&](State& s) {
        for (size_t i = 0; i < 16; ++i)
            s.visionCamera.names[i] = field(p, int(3 + 20 * i), 20);
    });
    return 0;
}

int cameraReply(uint8_t* p, uint8_t*)
{
    if (p[0] != 1)
        return BadRequest;
    const std::string text = core().snapshot().visionCamera.received;
    // The text field holds 256 bytes; a longer reply runs on into the rest of the payload,
    // so the reader must stop at the field's end by itself.
    constexpr size_t room = 864 - 3;
    std::memset(p + 3, 0, room);
    std::memcpy(p + 3, text.data(), std::min(text.size(), room));
    return 0;
}

void forcedOutputsChanged(uint64_t outputs, uint64_t oldOn, uint64_t oldOff, uint64_t on, uint64_t off)
{
    const std::string seen = seenReply();
    core().update([&](State& s) {
        VisionCameraState& c = s.visionCamera;
        if (c.triggerType != 0 || c.triggerIoId >= 64)
            return;
        const uint64_t bit = uint64_t(1) << c.triggerIoId;
        const bool before = ((outputs | oldOn) & ~oldOff & bit) != 0;
        const bool after = ((outputs | on) & ~off & bit) != 0;
        const bool edge = c.triggerIoEdge == 0 ? (!before && after) : (before && !after);
        if (edge && c.connected)
            trigger(c, seen);
    });
}

void setCameraReply(const std::string& reply, int latencyMs)
{
    core().update([&](State& s) {
        s.visionCamera.reply = reply;
        s.visionCamera.seesRobot = false;
        s.visionCamera.replyLatencyMs = latencyMs;
        s.visionCamera.silent = false;
    });
}

void setCameraSeesRobot(bool sees)
{
    core().update([&](State& s) { s.visionCamera.seesRobot = sees; });
}

void setCameraSilent(bool silent)
{
    core().update([&](State& s) { s.visionCamera.silent = silent; });
}

void setCameraReachable(bool reachable)
{
    core().update([&](State& s) { s.visionCamera.reachable = reachable; });
}

} // namespace vision
} // namespace sim
