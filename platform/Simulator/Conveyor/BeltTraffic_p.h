#pragma once

// The controller side of belt traffic: the working data of bulk record 1555.

#include "ConveyorState.h"

#include <cstdint>

namespace sim {
namespace conveyor {

// Encoder position of the belt at simulator time `now`.
int64_t beltPositionAt(const BeltSim& b, int64_t now);

// Brings the belt's sensor, queue and boundary count up to `now` (under the state's lock).
void advanceBelt(BeltSim& b, BeltTrafficSim& t, int64_t now);

// Fills the 224 bytes of the belt's working data at `out`: encoder position (i64 at 0), speed
// (f64 at 8, per mm or degree), workpieces detected (i16 at 16), workpieces beyond the boundary
// (i32 at 20), the latched position (i64 at 24), then for the ten queued workpieces, oldest
// first: type (i16 at 44), distance from the sensor (f32 at 64), position x, y, angle (three
// f32 at 104).
void writeWorkingData(const BeltSim& b, int64_t now, uint8_t* out);

} // namespace conveyor
} // namespace sim
