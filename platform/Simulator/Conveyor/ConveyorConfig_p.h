#pragma once

// The "conveyor" object of the simulator's state file.

class QJsonObject;

namespace sim {
struct ConveyorState;
namespace conveyor {
// Applies the keys present in `o` onto `c`; absent keys keep their values.
void applyJson(const QJsonObject& o, ConveyorState& c);
} // namespace conveyor
} // namespace sim
