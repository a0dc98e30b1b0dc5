/*
 * Judges and carries out changes to a robot point while a program runs. One call compares old and
 * new values against fixed limits and touches no state; the other merges the new coordinates into
 * the stored point, then writes, saves and downloads the point file through the project services.
 */
#include "../ServiceCall_p.h"
#include "../Services_p.h"

#include <cmath>

namespace sim {

namespace {
// The largest change a hot modification may make: mm for x, y, z and the external axes,
// degrees for a, b, c; the arm parameters must stay.
constexpr double kMaxShiftMm = 10.0;
constexpr double kMaxTurnDeg = 5.0;
}

// The lists must have equal length and at least six values, and one value over its limit refuses
// the whole change.
bool Debuger::checkHotModifyRange(std::vector<double> oldValues, std::vector<double> newValues)
{
    return core().run<bool>("IDebuger::checkHotModifyRange", arg(int(oldValues.size())), Service_Debuger, false,
                            false, [&] {
        if (oldValues.size() != newValues.size() || oldValues.size() < 6)
            return false;
        for (std::size_t i = 0; i < oldValues.size(); ++i) {
            const double d = std::fabs(newValues[i] - oldValues[i]);
            // Only lists of ten or more values have an arm part, at indices 6 to 9. With ten
            // values, index 2 may change by 10, index 4 by 5 and index 7 not at all.
            const bool arm = oldValues.size() >= 10 && i >= 6 && i < 10;
            const double limit = arm ? 0.0 : (i >= 3 && i < 6) ? kMaxTurnDeg : kMaxShiftMm;
            // The small tolerance keeps floating-point rounding from refusing a change of exactly
            // the limit.
            if (d > limit + 1e-9)
                return false;
        }
        return true;
    });
}

int Debuger::hotModifyPoint(std::string file, RobotPointRecord point, int flag, std::vector<std::string>& messages)
{
    return core().run<int>("IDebuger::hotModifyPoint", joinArgs({arg(file), arg(point.number), arg(flag)}),
                           Service_Debuger, true, Refused, [&] {
        if (!core().read([](const State& s) { return s.programRunning; })) {
            messages.push_back("no program runs");
            return int(Refused);
        }
        // The running program takes the point at once; the point file follows it.
        IRobotPointFiles* points = core().services()->project.robotPointFiles();
        const RobotPointRecord stored = points->getFilePoint(file, point.number);
        if (stored.number < 0)
            return int(store::NoSuchPoint);
        // Starting from the stored record keeps its number and whatever other fields are not
        // copied below.
        RobotPointRecord changed = stored;
        changed.x = point.x; changed.y = point.y; changed.z = point.z;
        changed.a = point.a; changed.b = point.b; changed.c = point.c;
        for (int i = 0; i < 4; ++i)
            changed.cfg[i] = point.cfg[i];
        for (int i = 0; i < 6; ++i)
            changed.e[i] = point.e[i];
        // The order matters: the point has to be in the file before the save, and the save comes
        // before the download. The first non-zero result ends the sequence and is returned.
        if (const int r = points->writePoint(file, changed, 1); r != 0)
            return r;
        if (const int r = points->saveFile(file, 1); r != 0)
            return r;
        return core().services()->project.downloadCategory(Download_RobotPoints, 0);
    });
}

} // namespace sim
