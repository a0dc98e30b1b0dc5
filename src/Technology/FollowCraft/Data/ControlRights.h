#pragma once

// Whether the operator may change the controller from the conveyor pages right now: the
// controller is connected, the user mode is 3 or more and the controller grants the pendant
// control (state 0x10002 set, 0x100000 clear).  Each refusal is shown on the message bar and
// as a tip.  Every action that changes the controller asks this in C++, whatever the page
// has enabled.

namespace FollowCraft {

bool mayChangeController();

} // namespace FollowCraft
