#include "BeltTraffic_p.h"

#include "Bytes_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {
namespace conveyor {

namespace {

constexpr size_t QueueLimit = 10;

// Counts per mm (or degree); before the controller has taken over a resolution the belt
// reports one count per unit.
double countsPerUnit(const BeltSim& b) { return b.resolution > 0.0 ? b.resolution : 1.0; }

double distanceOf(const BeltSim& b, int64_t latched, int64_t now)
{
    return std::fabs(double(beltPositionAt(b, now) - latched)) / countsPerUnit(b);
}

// Where a workpiece lies across the belt and how it is turned: fixed by where it was latched,
// so that every report shows the same workpiece the same way.
void pose(int64_t latched, int16_t& type, float& y, float& angle)
{
    const uint64_t h = uint64_t(latched) * 0x9E3779B97F4A7C15ull;
    type = int16_t(1 + (h >> 60) % 3);
    y = float(double((h >> 20) % 2001) / 10.0 - 100.0);
    angle = float(double((h >> 40) % 3601) / 10.0 - 180.0);
}

} // namespace

int64_t beltPositionAt(const BeltSim& b, int64_t now)
{
    return b.encoderBase + int64_t(std::llround(b.speed * double(now - b.encoderSinceMs) / 1000.0));
}

void advanceBelt(BeltSim& b, BeltTrafficSim& t, int64_t now)
{
    const int64_t pos = beltPositionAt(b, now);
    if (t.pitch > 0 && b.speed != 0.0) {
        const int64_t step = b.speed > 0 ? t.pitch : -t.pitch;
        if (!t.feeding) {
            t.feeding = true;
            t.nextAt = pos + step;
        }
        // Reached when the belt is at or past it in its direction of travel.
        if (step > 0 ? pos >= t.nextAt : pos <= t.nextAt) {
            // Only the last few can still be on the belt; the ones before went past unseen.
            const int64_t arrived = (pos - t.nextAt) / step + 1;
            const int64_t kept = std::min<int64_t>(arrived, int64_t(QueueLimit) * 2);
            b.beyondBoundary += uint32_t(arrived - kept);
            for (int64_t k = arrived - kept; k < arrived; ++k) {
                const int64_t at = t.nextAt + k * step;
                b.queue.push_back(at);
                b.latchedPos = at;
            }
            b.triggerCount = uint16_t(b.triggerCount + uint16_t(arrived & 0xFFFF));
            t.nextAt += arrived * step;
        }
    } else if (t.pitch <= 0) {
        t.feeding = false;
    }
    while (!b.queue.empty() && distanceOf(b, b.queue.front(), now) > t.reach) {
        b.queue.erase(b.queue.begin());
        ++b.beyondBoundary;
    }
    while (b.queue.size() > QueueLimit) {
        b.queue.erase(b.queue.begin());
        ++b.beyondBoundary;
    }
}

void writeWorkingData(const BeltSim& b, int64_t now, uint8_t* out)
{
    std::memset(out, 0, 224);
    putLe<int64_t>(out, 0, beltPositionAt(b, now));
    putLe<double>(out, 8, b.speed / countsPerUnit(b));
    putLe<int16_t>(out, 16, int16_t(b.triggerCount));
    putLe<int32_t>(out, 20, int32_t(b.beyondBoundary));
    putLe<int64_t>(out, 24, b.latchedPos);
    const size_t n = std::min(b.queue.size(), QueueLimit);
    for (size_t i = 0; i < n; ++i) {
        int16_t type = 0;
        float y = 0, angle = 0;
        pose(b.queue[i], type, y, angle);
        const float dist = float(distanceOf(b, b.queue[i], now));
        putLe<int16_t>(out, int(44 + 2 * i), type);
        putLe<float>(out, int(64 + 4 * i), dist);
        putLe<float>(out, int(104 + 12 * i), dist);
        putLe<float>(out, int(108 + 12 * i), y);
        putLe<float>(out, int(112 + 12 * i), angle);
    }
}

} // namespace conveyor
} // namespace sim
