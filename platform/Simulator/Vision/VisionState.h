#pragma once

// The vision-calibration side of the simulated controller's state: how fast the robot moves
// to a calibration point and the camera it holds, a plane affine map from camera pixels to
// the robot's X and Y (millimetres).  One member of sim::State.

#include <array>
#include <cstdint>

namespace sim {

struct VisionSimState {
    double jointSpeed = 60.0;           // degrees per second of every joint on a move
    // Camera model: x = a*u + b*v + c, y = d*u + e*v + f for the pixel (u, v).
    std::array<double, 6> camera{{0.05, 0.0, 300.0, 0.0, -0.05, 100.0}};
    int gridStatus = 0;                 // non-zero: the grid request 2320 answers with it
    int resultStatus = 0;               // non-zero: the results 2321/2322 answer with it
    uint16_t noIndependentAxes = 0;     // the unit configuration's value at byte 3019
};

} // namespace sim
