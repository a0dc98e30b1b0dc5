/*
 * Turns the controller's raw configuration bytes into rows for the independent-axis table. The
 * listing walks the units in order, unit 0 being the robot, and keeps a running position in the
 * axis records, which all units share. Each candidate row goes through one check of its indexes
 * before the joint and flag arrays are read, and what does not fit is noted in `skipped` while the
 * walk goes on.
 */
#include "IndAxisTable.h"

#include <PendaraTr.h>

#include <cstring>

namespace panel {

namespace {
using C = TarvixBusiness::IndAxisConfig;

const uint8_t *unitRecord(const C &config, int u)
{
    // No bounds check here or in axisRecord: callers must keep the index below UnitCount or
    // AxisCount.
    return config.bytes + C::UnitRecordsOffset + u * C::UnitRecordSize;
}
const uint8_t *axisRecord(const C &config, int r)
{
    return config.bytes + C::AxisRecordsOffset + r * C::AxisRecordSize;
}
int16_t axisJoint(const C &config, int r)
{
    int16_t v;
    // Copied bytewise because a field inside the byte record need not be aligned for its type.
    std::memcpy(&v, axisRecord(config, r) + C::AxisJointIndexOffset, 2);
    return v;
}
bool axisIndependent(const C &config, int r)
{
    uint16_t v;
    std::memcpy(&v, axisRecord(config, r) + C::AxisIndependentOffset, 2);
    return v == 1;
}
} // namespace

IndAxisListing listIndependentAxes(const C &config, int robotAxisCount, const double (&joints)[14],
                                   const uint8_t (&activeFlags)[14])
{
    IndAxisListing out;
    int unitCount = config.bytes[C::UnitCountOffset];
    if (unitCount > int(C::UnitCount)) {
        out.skipped << QStringLiteral("unit count %1 beyond %2").arg(unitCount).arg(int(C::UnitCount));
        unitCount = C::UnitCount;
    }
    auto addRow = [&](const QString &unit, const QString &axis, int jointIndex, int valueEntry) {
        if (out.rows.size() >= kMaxRows) {
            out.skipped << QStringLiteral("row beyond %1: %2 %3").arg(kMaxRows).arg(unit, axis);
            return;
        }
        // The two indexes serve different arrays: jointIndex selects the active flag, valueEntry
        // the joint value.
        if (jointIndex < 0 || jointIndex > 13 || valueEntry < 0 || valueEntry > 13) {
            out.skipped << QStringLiteral("%1 %2: joint %3, value entry %4 outside the record")
                               .arg(unit, axis).arg(jointIndex).arg(valueEntry);
            return;
        }
        IndAxisRow row;
        row.unitName = unit;
        row.axisName = axis;
        row.active = activeFlags[jointIndex] == 1;
        row.jointValue = joints[valueEntry];
        row.jointIndex = jointIndex;
        out.rows << row;
    };

    int k = 0;   // external axis records used so far
    for (int u = 0; u < unitCount; ++u) {
        if (u == 0) {
            // Only the low byte counts. Six axes give index 5 for both entries; a count of 0 gives
            // -1, which addRow reports and skips.
            const int n = robotAxisCount & 0xFF;
            if (axisIndependent(config, 0))
                addRow(QStringLiteral("Robot"), QStringLiteral("J6"), n - 1, n - 1);
            continue;
        }
        const uint8_t *rec = unitRecord(config, u);
        // The length is capped because a name that fills its field has no terminating NUL.
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(rec),
                                               int(strnlen(reinterpret_cast<const char *>(rec), C::UnitNameSize)));
        int axes = rec[C::UnitAxisCountOffset];
        if (axes > 6) {
            out.skipped << QStringLiteral("%1: %2 axes beyond 6").arg(name).arg(axes);
            axes = 6;
        }
        for (int a = 0; a < axes; ++a) {
            // Record 0 belongs to the robot, hence the + 1. If unit 1 has two axes it uses records
            // 1 and 2; k is then 2, and unit 2 begins at record 3.
            const int r = k + a + 1;
            if (r >= int(C::AxisCount)) {
                out.skipped << QStringLiteral("%1: axis %2 beyond the axis records").arg(name).arg(a + 1);
                break;
            }
            if (!axisIndependent(config, r))
                continue;
            const int external = rec[C::UnitJointMapOffset + a];
            if (external > 5) {
                out.skipped << QStringLiteral("%1: axis %2 has external joint %3").arg(name).arg(a + 1).arg(external);
                continue;
            }
            // External joints 0 to 5 lie in entries 8 to 13 of the joint values.
            addRow(name, pendaraTr("轴") + QString::number(a + 1), axisJoint(config, r), 8 + external);
        }
        // Advances over all axes of the unit, also those that are not independent, or the next
        // unit would read this one's records.
        k += axes;
    }
    return out;
}

} // namespace panel
