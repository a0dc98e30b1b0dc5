#pragma once

// The simulated controller's project-side settings, one member of sim::State.  The projects
// themselves are folders of the store (sim::projects in Sim.h).

namespace sim {

struct ProjectSettings {
    bool editAuthority = true;      // checkEditAuthority while no program runs
    int maxPrograms = 64;           // cannotAddProgram at this count
    int maxRobotPointFiles = 16;    // cannotAddPointFile at this count
};

} // namespace sim
