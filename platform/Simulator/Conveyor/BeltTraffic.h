#pragma once

// Workpieces travelling on a simulated belt: while the belt runs, one reaches the detection
// sensor every `pitch` encoder counts, is queued, travels downstream with the belt and counts
// as gone past the boundary once it is further than `reach` from the sensor.  Nothing ticks:
// the belt is brought up to date from the clock whenever the controller reports on it.

#include <array>
#include <cstdint>

namespace sim {

struct BeltTrafficSim {
    int64_t pitch = 0;          // encoder counts between two workpieces, 0: none arrive
    double reach = 1000.0;      // mm (degrees on a disc) from the sensor to the boundary
    // Where the next workpiece reaches the sensor; set when the feed starts.
    bool feeding = false;
    int64_t nextAt = 0;
};

using BeltTraffic = std::array<BeltTrafficSim, 16>;

} // namespace sim
