// The independent-axis configuration record as the controller fills it, from the panel
// state: unit records with their joint maps and axis records with joint index and flag.

#include "Core_p.h"
#include "Services_p.h"

#include <algorithm>
#include <cstring>

namespace sim {

// The record is rebuilt from zero, so none of its earlier content survives. A unit of type 0 fills
// axis record 0; the axes of other units share one running index that starts at record 1.
void fillIndAxisConfig(const State& s, TarvixBusiness::IndAxisConfig* config)
{
    using C = TarvixBusiness::IndAxisConfig;
    const auto units = effectiveUnits(s);
    std::memset(config->bytes, 0, sizeof config->bytes);
    uint8_t* b = config->bytes;
    const int listed = std::min<int>(int(units.size()), C::UnitCount);
    // The override changes only this count byte; the loop below still fills the units that exist,
    // up to UnitCount.
    b[C::UnitCountOffset] = uint8_t(s.panel.unitCountOverride >= 0 ? s.panel.unitCountOverride : listed);

    auto axisRecord = [b](int r) { return b + C::AxisRecordsOffset + r * C::AxisRecordSize; };
    auto writeAxis = [](uint8_t* rec, int16_t joint, uint16_t independent) {
        std::memcpy(rec + C::AxisJointIndexOffset, &joint, 2);
        std::memcpy(rec + C::AxisIndependentOffset, &independent, 2);
    };
    // Joint index -1 marks a record without an axis, since a zeroed record would read as joint 0,
    // a real joint.
    for (int r = 0; r < int(C::AxisCount); ++r)
        writeAxis(axisRecord(r), -1, 0);

    int nextRecord = 1;      // axis records 1..6: the external units' axes in unit order
    int nextExternal = 0;    // default external joint numbers in list order
    for (int u = 0; u < listed; ++u) {
        uint8_t* rec = b + C::UnitRecordsOffset + u * C::UnitRecordSize;
        std::memcpy(rec, units[u].name, std::min<std::size_t>(C::UnitNameSize - 1, sizeof units[u].name));
        std::memset(rec + C::UnitJointMapOffset, 0xFF, 6);
        if (units[u].type == 0) {
            const int axes = std::clamp(s.robotAxisCount, 0, 6);
            rec[C::UnitAxisCountOffset] = uint8_t(axes);
            for (int a = 0; a < axes; ++a)
                rec[C::UnitJointMapOffset + a] = uint8_t(a);
            // Six axes give index 5 here; the max keeps the index at 0 when the axis count is 0.
            writeAxis(axisRecord(0), int16_t(std::max(0, axes - 1)), s.panel.robotLastJointIndependent ? 1 : 0);
            continue;
        }
        std::vector<ExternalAxis> axes;
        // A unit with no entry, or an empty one, gets a single axis on the next free external
        // joint: after a unit using joints 0 and 1 that is joint 2, reported as joint index 10.
        if (u < int(s.panel.unitAxes.size()) && !s.panel.unitAxes[u].empty())
            axes = s.panel.unitAxes[u];
        else
            axes = {ExternalAxis{nextExternal, false, -1}};
        rec[C::UnitAxisCountOffset] = uint8_t(axes.size());
        for (int a = 0; a < int(axes.size()); ++a) {
            const ExternalAxis& x = axes[a];
            if (a < 6)
                rec[C::UnitJointMapOffset + a] = uint8_t(x.externalJoint);
            // 0xFF means no joint, so it must not push the default numbers up to 256.
            if (x.externalJoint != 0xFF)
                nextExternal = std::max(nextExternal, x.externalJoint + 1);
            if (nextRecord < int(C::AxisCount)) {
                const int joint = x.jointIndexOverride >= 0 ? x.jointIndexOverride : 8 + x.externalJoint;
                writeAxis(axisRecord(nextRecord), int16_t(joint), x.independent ? 1 : 0);
            }
            ++nextRecord;
        }
    }
}

} // namespace sim
