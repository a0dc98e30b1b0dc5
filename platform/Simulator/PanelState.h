#pragma once

// The motion panels' part of the simulated controller's state: which joints are configured
// as independent axes and where the external units' axes sit in the 14-value joint record.

#include <string>
#include <vector>

namespace sim {

struct ExternalAxis {
    int externalJoint = 0;       // e: its value is entry 8 + e of the joint record; 0xFF = none
    bool independent = false;    // configured as an independent axis
    int jointIndexOverride = -1; // the joint index the axis record reports; -1 = 8 + e
};

struct PanelState {
    // The robot's last joint is configured as an independent axis.
    bool robotLastJointIndependent = false;
    // Axes of each external unit, by the unit's position in the unit list (the body is 0).
    // A unit without an entry has one axis; external units get the joints 0, 1, ... in
    // list order.
    std::vector<std::vector<ExternalAxis>> unitAxes;
    // Reported unit count; -1 = the number of units (tests put a count beyond the record).
    int unitCountOverride = -1;
    // The functional-safety password as digits, leading zeros significant; empty = the
    // decimal digits of State::funcSafetyPassword.
    std::string funcSafetyPasswordText;
};

} // namespace sim
