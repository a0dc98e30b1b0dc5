#pragma once

// The page object's working copies for the camera calibration of a belt: the nine camera
// points and the nine robot points as taught, the robot points carried back along the belt,
// and the belt positions they were taken at.  The teach-point page loads and saves them with
// the belt record; the calibration and offset calculations read and change them in between.

#include "CFollowFunc.h"
#include "FollowCoorCfg.h"

#include <array>
#include <cstdint>

namespace FollowCraft {

struct TeachPointState {
    std::array<PointXY, 9> visionPoints{};
    std::array<PointXY, 9> robotPoints{};        // as taught
    std::array<PointXY, 9> offsetRobotPoints{};  // robotPoints moved back by the belt travel
    bool offsetApplied = false;                  // calibrate with offsetRobotPoints
    int64_t beltPosForTeach = 0;                 // encoder count the robot points were taught at

    // Encoder count read with the sensor's teach position; valid only after a good read.
    int64_t teachEncoder = 0;
    bool teachEncoderRead = false;

    // Takes the points, the teach belt position and the offset flag of the store's current belt.
    void load(const CFollowFunc& store)
    {
        store.getVisionPoints(visionPoints);
        store.getRobotPoints(robotPoints);
        beltPosForTeach = store.getBeltPosForTeach();
        offsetApplied = store.getHasOffsetForTeach();
    }
};

} // namespace FollowCraft
