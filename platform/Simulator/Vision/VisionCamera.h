#pragma once

// Test control of the simulated controller's vision-calibration camera.  System code never
// includes this header.  The state itself is sim::State::visionCamera (CameraState.h).

#include <string>

namespace sim {
namespace vision {

// The camera's reply to every trigger and the time it takes to arrive (a scripted camera: it
// no longer reports what it sees of the robot).
void setCameraReply(const std::string& reply, int latencyMs = 0);
// The camera reports the robot's flange through the camera model (the running program's
// default), or the scripted reply.
void setCameraSeesRobot(bool sees);
// A camera that takes triggers but never answers.
void setCameraSilent(bool silent);
// The camera that accepts (or refuses) the controller's connection.
void setCameraReachable(bool reachable);

} // namespace vision
} // namespace sim
