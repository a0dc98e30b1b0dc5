#pragma once

// The nine-point calibration on the current calibration entry: moves of the robot to a
// point, the checks before and during a run, the grid the controller spreads from the taught
// points (record 2320), the run that visits the nine points and takes the camera's point at
// each, and the result the controller computes from them (records 2321 and 2322).
//
// The run waits on a clock it is given (the wall clock by default) and ends at the first of:
// all nine points taken, a refusal, a time limit, or the controller library's
// vision-calibration flag cleared by a stop from the page.

#include "VisionCalibConfig.h"

#include <LogHelper.h>

#include <Techora/Technology.h>

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace VisionCalibration {

// Time and waits of a run.  A test gives a clock whose waits advance it.
struct RunClock {
    std::function<int64_t()> now;     // milliseconds
    std::function<void(int)> sleep;   // blocks the calling worker for the milliseconds
    static RunClock wall();
};

class CalibrationRun
{
public:
    // Result codes of runCalibTask.
    enum : int {
        Offline = -1,
        CheckFailed = -2,
        GridFailed = -3,
        MoveRefused = -4,
        Blocked = -5,
        MoveTimedOut = -6,
        CameraFailed = -7,
    };
    // Result of an acquisition stopped by the vision-calibration flag.
    static constexpr int AcquisitionStopped = 99;
    static constexpr int MoveLimitMs = 60000;
    static constexpr int PollMs = 100;

    using EntryFn = std::function<VisionCoorCfg &()>;
    // Takes the camera's point for calibration point 0..8 inside a run and stores it in the
    // entry: 0, AcquisitionStopped, or a failure already reported to the operator.
    using AcquireFn = std::function<int(int point)>;
    using ProgressFn = std::function<void(const QString &)>;
    using BulkFn = std::function<int(tagExtraDataIo &)>;

    explicit CalibrationRun(EntryFn entry);

    void setClock(RunClock clock) { m_clock = std::move(clock); }
    void setAcquire(AcquireFn acquire) { m_acquire = std::move(acquire); }
    void setProgress(ProgressFn progress) { m_progress = std::move(progress); }
    void setBulkRead(BulkFn bulkRead) { m_bulkRead = std::move(bulkRead); }
    // The lock of the entry's robot points, which the page reads while a run writes them.
    void setPointLock(std::mutex *lock) { m_pointLock = lock; }
    // The number of the coordinate system the entry is, for what the run says about it.
    void setCoordNo(std::function<int()> coordNo) { m_coordNo = std::move(coordNo); }

    // Point moves.  moveToCalibPoint: -1 bad point, the position read's code, -2 refused.
    int moveToCalibPoint(int n);
    // Hold-to-run move of the six joints, asked and sent apart so that a release between
    // the two sends nothing: the target read from the current position (the read's code),
    // then its start (0, MoveStartRefused).  They touch nothing of the run, so the program's
    // line of hold-to-run commands can send them.
    static constexpr int MoveStartRefused = -1;
    static int jointMoveTarget(const JointPoint &joints, tagJPos *target);
    static int startJointMove(const tagJPos &target);
    static int stopJointMove();

    // Checks.
    bool checkJ6IndependentAxis();
    bool isCalibBlocked();
    bool checkPointAxisLimits(const tagJPos &joints);

    // Grid of the nine points for method 1 (corners 1, 7, 9) or 2 (centre 5 and spacing).
    bool requestNinePoints(int method, const std::array<JointPoint, 3> &base, double spacing,
                           std::array<JointPoint, kCalibPointCount> &grid);
    bool genNineCalibPoints(int method);

    // The controller's result: 0, the library's code, or -1 (bad status, unknown axis count).
    int calcCalibResult4Axis(std::array<double, 9> &matrix, std::array<double, 8> &values);
    int calcCalibResult6Axis(std::array<double, 9> &matrix, std::array<double, 8> &values);
    int calcCalibResult(std::array<double, 9> &matrix, std::array<double, 8> &values);
    void setCalibResultRecord(const std::array<double, 9> &matrix, const std::array<double, 8> &values);

    // The automatic run; the codes above, 0 when done or stopped.  It ends at its next step
    // when the controller's link is lost (Offline), as at a shutdown.  The entry's robot and
    // camera points change only with a run that took all nine points: one that ended early
    // (stopped, refused, timed out, the link lost) leaves them as they were before it, so
    // that the wizard's next save does not send a grid without its camera points.
    int runCalibTask();
    // Stops a run from any thread: the motion, then the flag the run watches.
    static void stopCalib();
    // Arms the stop of the next run; called before its worker starts, so that a stop
    // pressed at once (while the grid is still being computed) is kept.
    void newRun() { m_stopRequested->store(false); }
    // A stop from the page: kept by the run from its start, checked before every move.
    void requestStop();
    bool stopRequested() const { return m_stopRequested->load(); }

    // Nine points that a result can be computed from: the robot points pairwise distinct,
    // the camera points pairwise distinct and not all on one line.  False with the reason
    // shown.
    bool checkCalibPoints();

    // The robot's current joints as calibration point posNo: -1 offline or bad point, the
    // position read's code, 0.
    int takeCurrentRobotPoint(int posNo);

    // Record forms, as they go to the controller.
    static tagExtraDataIo gridRequest(int method, const std::array<JointPoint, 3> &base, double spacing);
    static tagExtraDataIo resultRequest(const VisionCoorCfg &entry, bool sixAxis);

private:
    // What the run and the result computed from it say is about the current coordinate system.
    MessageKey runSaid();
    MessageKey resultSaid();
    int runSteps(bool &complete);
    // Waits ms in polls of the flag: false when the run was stopped meanwhile.
    bool pause(int ms);
    void progress(const QString &text);
    int finishStopped();
    // The run is to end: a stop, the flag cleared, or the link lost.
    bool stopped() const;
    std::unique_lock<std::mutex> lockPoints() const
    {
        return m_pointLock ? std::unique_lock<std::mutex>(*m_pointLock) : std::unique_lock<std::mutex>();
    }

    EntryFn m_entry;
    std::function<int()> m_coordNo = [] { return 0; };
    std::mutex *m_pointLock = nullptr;
    RunClock m_clock;
    AcquireFn m_acquire;
    ProgressFn m_progress;
    BulkFn m_bulkRead;
    // Shared, so the run can be moved while it is armed.
    std::shared_ptr<std::atomic_bool> m_stopRequested = std::make_shared<std::atomic_bool>(false);
};

} // namespace VisionCalibration
