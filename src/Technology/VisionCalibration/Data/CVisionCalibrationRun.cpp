// The calibration functions' nine-point side: the run on the current entry, with the camera
// points taken by the camera link inside the run.

#include "CVisionCalibrationFunc.h"

namespace VisionCalibration {

CalibrationRun CVisionCalibrationFunc::makeRun()
{
    CalibrationRun run([this]() -> VisionCoorCfg& { return current(); });
    run.setAcquire([this](int point) { return acquireCameraPoint(point, false); });
    run.setPointLock(&m_mutex);
    run.setCoordNo([this] { return m_curCoordNo; });
    return run;
}

} // namespace VisionCalibration
