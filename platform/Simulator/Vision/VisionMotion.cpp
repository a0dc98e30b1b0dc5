// The moves of a nine-point calibration: one move at a time from the joints where it starts
// to its target, every joint at the state's speed so that all arrive together, positioned
// on the vision clock when anyone looks (no tick of its own).  A stop, or a state that no
// longer lets the robot move, leaves the robot where it stands; a move cut short that way
// never reports arrival.

#include "Vision.h"
#include "VisionSide.h"

#include "../ServiceCall_p.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace sim {
namespace vision {

namespace {

struct Move {
    bool active = false;
    bool halted = false;       // cut short: stands off its target
    int64_t since = 0;
    int64_t duration = 0;
    double from[14] = {};
    double to[14] = {};
};

std::mutex g_mutex;
Move g_move;
std::function<int64_t()> g_clock;

int64_t steadyMs()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start).count();
}

bool mayMove(const State& s)
{
    return s.link == 2 && !s.emergencyStop && !s.programRunning
           && (!s.motionNeedsEnable || s.enabled);
}

// Under g_mutex: the joints of the move at `t`.
void positionAt(const Move& m, int64_t t, double* out)
{
    const double f = m.duration <= 0 ? 1.0
                                     : std::clamp(double(t - m.since) / double(m.duration), 0.0, 1.0);
    for (int i = 0; i < 14; ++i)
        out[i] = m.from[i] + (m.to[i] - m.from[i]) * f;
}

// Under g_mutex: moves the state's joints to now and ends an arrived or forbidden move.
void advanceLocked()
{
    if (!g_move.active)
        return;
    const int64_t t = now();
    double joints[14];
    positionAt(g_move, t, joints);
    const bool allowed = core().read([](const State& s) { return mayMove(s); });
    if (!allowed) {
        g_move.active = false;
        g_move.halted = true;
    } else if (t - g_move.since >= g_move.duration) {
        g_move.active = false;
    }
    core().update([&joints](State& s) { std::copy(joints, joints + 14, s.joints); });
}

} // namespace

void setClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_clock = std::move(clock);
}

int64_t now()
{
    return g_clock ? g_clock() : steadyMs();
}

void reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_move = Move{};
}

bool moving()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    advanceLocked();
    return g_move.active;
}

void lastTarget(double out6[6])
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::copy(g_move.to, g_move.to + 6, out6);
}

void advance()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    advanceLocked();
}

bool moveToPoint(const tagJPos& target)
{
    return core().run<bool>("Technology::Motion_MoveToPtInVC", {}, -1, true, false, [&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        advanceLocked();
        const State s = core().snapshot();
        if (!mayMove(s))
            return false;
        for (int i = 0; i < 6; ++i)
            if (target.Joint[i] < s.jointMin[i] - 1e-9 || target.Joint[i] > s.jointMax[i] + 1e-9)
                return false;
        Move m;
        m.active = true;
        m.since = now();
        std::copy(s.joints, s.joints + 14, m.from);
        std::copy(target.Joint, target.Joint + 8, m.to);
        std::copy(target.Ext, target.Ext + 6, m.to + 8);
        double widest = 0;
        for (int i = 0; i < 14; ++i)
            widest = std::max(widest, std::abs(m.to[i] - m.from[i]));
        const double speed = std::max(1e-3, s.vision.jointSpeed);
        m.duration = int64_t(std::ceil(widest / speed * 1000.0));
        g_move = m;
        return true;
    });
}

bool moveFinished()
{
    return core().run<bool>("Technology::Motion_IsMovingFinished", {}, -1, false, false, [] {
        std::lock_guard<std::mutex> lock(g_mutex);
        advanceLocked();
        return !g_move.active && !g_move.halted;
    });
}

bool stopMove()
{
    return core().run<bool>("Technology::Motion_StopMovingInVC", {}, -1, false, false, [] {
        std::lock_guard<std::mutex> lock(g_mutex);
        advanceLocked();
        if (g_move.active) {
            g_move.active = false;
            g_move.halted = true;
        }
        return true;
    });
}

void robotXY(const double* joints14, double& x, double& y)
{
    double pose[6];
    forwardKinematics(joints14, pose);
    x = pose[0];
    y = pose[1];
}

bool pixelsAt(const double* joints14, double& u, double& v)
{
    double x = 0, y = 0;
    robotXY(joints14, x, y);
    const auto c = core().read([](const State& s) { return s.vision.camera; });
    const double det = c[0] * c[4] - c[1] * c[3];
    if (std::abs(det) < 1e-12)
        return false;
    const double dx = x - c[2], dy = y - c[5];
    u = (c[4] * dx - c[1] * dy) / det;
    v = (-c[3] * dx + c[0] * dy) / det;
    return true;
}

} // namespace vision
} // namespace sim
