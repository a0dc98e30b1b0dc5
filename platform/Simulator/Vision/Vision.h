#pragma once

// Test control of the simulated controller's vision-calibration side: the clock the moves
// run on, the camera model's pixels of a robot position, the move in progress.  System code
// never includes this header.

#include <cstdint>
#include <functional>

namespace sim {
namespace vision {

// The clock (milliseconds) the calibration moves advance with; an empty function restores
// the steady clock.  A test that drives the clock itself sees the robot where that time puts it.
void setClock(std::function<int64_t()> clock);
int64_t now();

// Forgets the move in progress (the joints stay where they are).
void reset();

// True while a calibration move runs (advanced to now first).
bool moving();
// Target joints of the last move started, J1..J6.
void lastTarget(double out6[6]);

// Robot X and Y (mm) of the flange at the joints (J1..J6 and beyond, 14 values).
void robotXY(const double* joints14, double& x, double& y);
// The pixel at which the camera model sees the flange at the joints; false when the model
// cannot be inverted.
bool pixelsAt(const double* joints14, double& u, double& v);

} // namespace vision
} // namespace sim
