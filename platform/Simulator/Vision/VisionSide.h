#pragma once

// Entry points of the vision-calibration side for the model library's stand-in and the
// record handlers.  System code never includes this header.

#include <Techora/Technology.h>

#include <cstdint>

namespace sim {
namespace vision {

// The move of a calibration point: starts from the current joints, runs at the state's
// joint speed on the vision clock and ends by itself at the target.
bool moveToPoint(const tagJPos& target);
bool moveFinished();
bool stopMove();
// Brings the joints to where the move in progress has put them by now.
void advance();

// Bulk reads: the nine-point grid and the two result computations.
int gridRecord(uint8_t* payload, uint8_t* record);
int resultRecord4Axis(uint8_t* payload, uint8_t* record);
int resultRecord6Axis(uint8_t* payload, uint8_t* record);

} // namespace vision
} // namespace sim
