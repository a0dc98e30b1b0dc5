#pragma once

// The vision-calibration camera as the simulated controller holds it: the settings the
// pendant wrote (1136, 1137, 1148), the connection, and a camera that answers every trigger
// after a latency with a scripted text or with what it sees of the robot, or stays silent.
// One member of sim::State.

#include <array>
#include <cstdint>
#include <string>

namespace sim {

struct VisionCameraState {
    // Written by the pendant.
    std::array<std::string, 16> names;  // 1148: the 20-byte fields up to their first zero
    std::string ip;                     // 1136
    std::string separator, terminator, trigger, head;
    uint32_t port = 0;
    int triggerType = -1;               // 1137
    int triggerIoId = 0;
    int triggerIoEdge = 0;

    // The camera.
    bool reachable = true;              // a connect request (1138 sub-code 5) succeeds
    bool connected = false;
    std::string reply = "A,100.5,200.25;";  // what a trigger makes the camera send
    // The camera sees the robot's flange instead: a trigger makes it send the pixels of the
    // camera model (VisionSimState::camera) at the robot's joints of that moment, in the
    // format the pendant wrote (head, separator, terminator).  The running program's
    // default; a scripted reply (setCameraReply) turns it off.
    bool seesRobot = false;
    int replyLatencyMs = 0;             // from the trigger until the reply has arrived
    bool silent = false;                // the camera never answers
    int communicationMode = 0;          // the controller's mode (non-zero: it is the server)

    // The controller's side of an answer.
    int triggers = 0;                   // by text (sub-code 1) and by output edge
    int64_t triggeredAtMs = -1;         // simulator clock of the last trigger, -1 none
    bool takeInRequested = false;       // sub-code 2 since the last trigger
    std::string received;               // what 1452 reads (taken in, else empty)
};

} // namespace sim
