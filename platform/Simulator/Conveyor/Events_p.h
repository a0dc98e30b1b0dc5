#pragma once

// The events of the model library's event service that follow from a change of the state.

namespace sim {
struct State;
namespace conveyor {
void fireStateEvents(const State& before, const State& after);
} // namespace conveyor
} // namespace sim
