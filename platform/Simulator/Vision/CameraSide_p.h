#pragma once

// The controller's handlers of the vision camera records, registered in the conveyor side's
// command and bulk tables.  `rec` is the whole record, `p` a bulk record's payload.

#include <cstdint>

namespace sim {
namespace vision {

int cameraTcpParams(int dir, uint8_t* rec);      // 1136
int cameraTriggerParams(int dir, uint8_t* rec);  // 1137
int cameraCommand(int dir, uint8_t* rec);        // 1138
int cameraNames(uint8_t* p, uint8_t* rec);       // 1148 (bulk write)
int cameraReply(uint8_t* p, uint8_t* rec);       // 1452 (bulk read)
// After a write of the forced outputs (961): an edge on the trigger output triggers.
void forcedOutputsChanged(uint64_t outputs, uint64_t oldOn, uint64_t oldOff, uint64_t on, uint64_t off);

} // namespace vision
} // namespace sim
