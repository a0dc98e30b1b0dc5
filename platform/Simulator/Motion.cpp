// Hold-to-run motion: jog keys, back to zero, align and moves to a point run while held,
// advance the joints every 100 ms and end on release, on arrival, or at once when the
// enabling switch drops, the emergency stop comes, the mode leaves manual or the link to the
// panel is lost (the controller's watchdog).  A debug run in hold-to-run release mode is a
// held press too: it ends with its stop, or with the link (the same watchdog), and its stop
// is still owed then.  A stop travels over the link like any command.
//
// What is recorded is a missing stop: a move held past the watchdog, or a press that the
// controller ended by itself and whose stop has not come within the watchdog time of the
// link being up.  A stop too many (after a refused press, or a second one) is safe and
// taken silently; a second press of a key that is still held is recorded.

#include "Core_p.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace sim {

enum MoveKind { Move_BackToZero = 1, Move_Align = 2, Move_ToPoint = 3, Move_AbsJ = 4, Move_ProgramRun = 5 };

struct Motion {
    std::mutex mutex;
    QElapsedTimer clock;
    struct Key {
        qint64 pressedAt = 0;
        bool moving = true;          // false: a step done, or ended by the controller
    };
    std::map<std::pair<int, int>, Key> keys;      // (axis, dir) -> the held key
    struct Hold {
        qint64 since = 0;
        bool arrived = false;        // at the goal or ended by the controller, awaiting the stop
        double target[14] = {};
    };
    std::map<int, Hold> moves;                    // kind -> the held move
    qint64 stoppingUntil = 0;                     // a stop takes its time
    qint64 linkUpSince = 0;                       // -1 while the link is down
    Motion() { clock.start(); }
};

Motion* createMotion()
{
    return new Motion;
}

static Motion& motionOf(Motion* m)
{
    return *m;
}

bool Core::motionAllowed(const State& s) const
{
    if (s.link != 2)
        return false;   // the watchdog: no panel, no motion
    if (s.emergencyStop || s.programRunning)
        return false;
    if (s.motionNeedsManualMode && s.deviceMode != 1 && s.deviceMode != 2)
        return false;
    if (s.motionNeedsEnable && !s.enabled)
        return false;
    return true;
}

bool Core::jog(int axis, int dir, bool pressed)
{
    Motion& m = motionOf(m_motion);
    const State s = snapshot();
    const auto key = std::make_pair(axis, dir);
    if (!pressed) {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.keys.erase(key) != 0)
            m.stoppingUntil = m.clock.elapsed();
        return true;
    }
    if (axis < 1 || axis > 6 || (dir != 0 && dir != 1) || !motionAllowed(s))
        return false;
    if (s.jogMode >= TarvixBusiness::Step_G1 && s.jogMode <= TarvixBusiness::Step_User) {
        // A step: one increment, ends by itself.  The release still pairs with the press.
        static const double grades[] = {1, 1, 5, 10, 1};
        const double step = s.stepSizes[0] * grades[s.jogMode] * (dir == 0 ? 1 : -1);
        update([axis, step](State& st) {
            double& j = st.joints[axis - 1];
            j = std::clamp(j + step, st.jointMin[axis - 1], st.jointMax[axis - 1]);
        });
    }
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.keys.count(key)) {
        recordViolation("second press of an active key: axis " + std::to_string(axis));
        return true;
    }
    // A step is already done and only waits for its release.
    m.keys[key] = Motion::Key{m.clock.elapsed(), s.jogMode == TarvixBusiness::Step_Continuous};
    return true;
}

namespace {
double nearestQuarter(double deg)
{
    return std::round(deg / 90.0) * 90.0;
}

// Align turns the wrist until the flange's orientation lines up with the frame's axes
// (every frame of this robot shares the world's axes).
void alignTarget(const double* j, double* out)
{
    std::copy(j, j + 14, out);
    const double a = j[0] + j[3], b = j[4] + 90 - j[1] - j[2], c = j[5];
    out[3] = nearestQuarter(a) - j[0];
    out[4] = nearestQuarter(b) - 90 + j[1] + j[2];
    out[5] = nearestQuarter(c);
}
} // namespace

bool Core::startMove(int kind, const double* targetJoints)
{
    Motion& m = motionOf(m_motion);
    const State s = snapshot();
    if (!motionAllowed(s))
        return false;
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.moves.count(kind))
        recordViolation("second start of a hold-to-run move " + std::to_string(kind));
    Motion::Hold hold;
    hold.since = m.clock.elapsed();
    if (targetJoints)
        std::copy(targetJoints, targetJoints + 14, hold.target);
    else if (kind == Move_Align)
        alignTarget(s.joints, hold.target);
    m.moves[kind] = hold;
    return true;
}

bool Core::stopMove(int kind)
{
    Motion& m = motionOf(m_motion);
    std::lock_guard<std::mutex> lock(m.mutex);
    bool stopped = false;
    for (auto it = m.moves.begin(); it != m.moves.end();) {
        if (kind == 0 || it->first == kind || (kind == Move_ToPoint && it->first == Move_AbsJ)) {
            it = m.moves.erase(it);
            stopped = true;
        } else {
            ++it;
        }
    }
    // kind 0 is the stop of a program run: the robot takes the stop time to come to rest.
    if (stopped || kind == 0)
        m.stoppingUntil = m.clock.elapsed() + scaled(snapshot().stopTimeMs);
    return true;
}

void Core::holdProgramRun()
{
    Motion& m = motionOf(m_motion);
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.moves.count(Move_ProgramRun))
        recordViolation("second start of a held program run");
    Motion::Hold hold;
    hold.since = m.clock.elapsed();
    m.moves[Move_ProgramRun] = hold;
}

void Core::endHeldRunOnLinkLoss()
{
    Motion& m = motionOf(m_motion);
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        const auto run = m.moves.find(Move_ProgramRun);
        if (run != m.moves.end()) {
            held = !run->second.arrived;
            run->second.arrived = true;   // ended here; the press still owes its stop
        }
    }
    if (held) {
        record("program run stopped", "link lost", false);
        update([](State& s) { s.programRunning = false; });
    }
}

int Core::isMoving()
{
    Motion& m = motionOf(m_motion);
    const bool running = snapshot().programRunning;
    std::lock_guard<std::mutex> lock(m.mutex);
    const bool anyKey = std::any_of(m.keys.begin(), m.keys.end(),
                                    [](const auto& k) { return k.second.moving; });
    const bool anyMove = std::any_of(m.moves.begin(), m.moves.end(), [](const auto& mv) {
        return mv.first != Move_ProgramRun && !mv.second.arrived;
    });
    return running || anyKey || anyMove || m.clock.elapsed() < m.stoppingUntil ? 1 : 0;
}

void Core::stopAllMotion(const char* why)
{
    if (!m_motion)
        return;
    Motion& m = *m_motion;
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!m.keys.empty() || !m.moves.empty())
        record("motion stopped", why, false);
    // A reset starts a new scene: the presses of the old one are forgotten, not missing.
    if (std::strcmp(why, "reset") == 0) {
        m.keys.clear();
        m.moves.clear();
        return;
    }
    // The robot stands; the presses still wait for their stops.
    for (auto& key : m.keys)
        key.second.moving = false;
    for (auto& move : m.moves)
        move.second.arrived = true;
}

bool inverseKinematics(const double pose[6], const double* seed, double* out)
{
    // Damped least squares on the plain arm of forwardKinematics, numeric Jacobian.
    double q[6];
    std::copy(seed, seed + 6, q);
    auto error = [&](const double* j, double* e) {
        double j14[14] = {};
        std::copy(j, j + 6, j14);
        double p[6];
        forwardKinematics(j14, p);
        for (int i = 0; i < 6; ++i) {
            e[i] = pose[i] - p[i];
            if (i >= 3)
                e[i] = std::remainder(e[i], 360.0);
        }
    };
    for (int iter = 0; iter < 200; ++iter) {
        double e[6];
        error(q, e);
        double norm = 0;
        for (double v : e)
            norm += v * v;
        if (norm < 1e-6) {
            std::copy(q, q + 6, out);
            return true;
        }
        double J[6][6];
        for (int c = 0; c < 6; ++c) {
            double qd[6];
            std::copy(q, q + 6, qd);
            qd[c] += 1e-4;
            double ed[6];
            error(qd, ed);
            for (int r = 0; r < 6; ++r)
                J[r][c] = (e[r] - ed[r]) / 1e-4;   // d(fk)/dq
        }
        // (J^T J + λI) dq = J^T e
        double A[6][7];
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 6; ++c) {
                double sum = r == c ? 1e-3 : 0;
                for (int k = 0; k < 6; ++k)
                    sum += J[k][r] * J[k][c];
                A[r][c] = sum;
            }
            double rhs = 0;
            for (int k = 0; k < 6; ++k)
                rhs += J[k][r] * e[k];
            A[r][6] = rhs;
        }
        for (int c = 0; c < 6; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 6; ++r)
                if (std::abs(A[r][c]) > std::abs(A[pivot][c]))
                    pivot = r;
            if (std::abs(A[pivot][c]) < 1e-12)
                return false;
            for (int k = 0; k < 7; ++k)
                std::swap(A[c][k], A[pivot][k]);
            for (int r = 0; r < 6; ++r) {
                if (r == c)
                    continue;
                const double f = A[r][c] / A[c][c];
                for (int k = c; k < 7; ++k)
                    A[r][k] -= f * A[c][k];
            }
        }
        for (int c = 0; c < 6; ++c)
            q[c] += std::clamp(A[c][6] / A[c][c], -10.0, 10.0);
    }
    return false;
}

void Core::tick()
{
    if (!m_motion)
        return;
    Motion& m = *m_motion;
    const State s = snapshot();
    double joints[14];
    std::copy(s.joints, s.joints + 14, joints);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        const qint64 now = m.clock.elapsed();
        const qint64 watchdog = scaled(s.holdToRunWatchdogMs);
        if (s.link != 2)
            m.linkUpSince = -1;
        else if (m.linkUpSince < 0)
            m.linkUpSince = now;
        // A moving press is overdue after the watchdog time; one the controller has ended
        // only after that time with the link up, since the stop cannot come without it.
        auto overdue = [&](qint64 since, bool moving) {
            if (moving)
                return now - since > watchdog;
            return m.linkUpSince >= 0 && now - std::max(since, m.linkUpSince) > watchdog;
        };
        for (auto it = m.keys.begin(); it != m.keys.end();) {
            if (overdue(it->second.pressedAt, it->second.moving)) {
                recordViolation(std::string(it->second.moving ? "jog key held past the watchdog"
                                                               : "jog key never stopped")
                                + ": axis " + std::to_string(it->first.first));
                it = m.keys.erase(it);
                continue;
            }
            if (it->second.moving) {
                const int i = it->first.first - 1;
                // 10 % of the axis range per second at 100 % speed.
                const double rate = (s.jointMax[i] - s.jointMin[i]) * 0.1 * s.jogSpeed / 100.0;
                const double d = rate * 0.1 * (it->first.second == 0 ? 1 : -1);
                joints[i] = std::clamp(joints[i] + d, s.jointMin[i], s.jointMax[i]);
                changed = true;
            }
            ++it;
        }
        for (auto it = m.moves.begin(); it != m.moves.end();) {
            Motion::Hold& hold = it->second;
            if (overdue(hold.since, !hold.arrived)) {
                if (it->first == Move_ProgramRun)
                    recordViolation(hold.arrived ? "program run never stopped" : "program run held past the watchdog");
                else
                    recordViolation(std::string(hold.arrived ? "move never stopped: " : "move held past the watchdog: ")
                                    + std::to_string(it->first));
                it = m.moves.erase(it);
                continue;
            }
            if (it->first == Move_ProgramRun) {
                ++it;   // the program's own motion is not modelled
                continue;
            }
            if (!hold.arrived) {
                bool arrived = true;
                const double maxStep = 2.0 * std::max(1, s.jogSpeed) / 100.0 * 10;
                for (int i = 0; i < 14; ++i) {
                    const double goal = it->first == Move_BackToZero ? 0.0 : hold.target[i];
                    const double d = std::clamp(goal - joints[i], -maxStep, maxStep);
                    if (std::abs(d) > 1e-9) {
                        joints[i] += d;
                        changed = true;
                    }
                    if (std::abs(goal - joints[i]) > 1e-9)
                        arrived = false;
                }
                // At the goal the move ends; the press still waits for its release.
                hold.arrived = arrived;
            }
            ++it;
        }
    }
    // A stop that came while the step was worked out (the link lost, the enabling dropped)
    // wins: the step is not applied.
    if (changed)
        update([this, &joints](State& st) {
            if (motionAllowed(st))
                std::copy(joints, joints + 14, st.joints);
        });
}

} // namespace sim
