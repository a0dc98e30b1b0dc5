#pragma once

// The controller's reading of the belt file the pendant uploaded ("FollowCraftCaliCfg.dat"):
// header, marker line, CRC-32 of the JSON text, and the fields of one belt it takes over.

#include <array>
#include <cstdint>
#include <string>

namespace sim {
namespace conveyor {

struct BeltTakeOver {
    bool enabled = false;
    int16_t beltType = 0;
    int16_t wobjCoorId = 0;
    double resolution = 0.0;
    std::array<double, 9> caliMat{};
};

// 0, FileMissing or FileDamaged.
int readUploadedBeltFile(const std::string& path, int belt, BeltTakeOver& out);

} // namespace conveyor
} // namespace sim
