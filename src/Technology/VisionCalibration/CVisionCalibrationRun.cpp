// The page object's nine-point side: the robot's position, taking points, the hold-to-run
// move to a point, the automatic run with its stop and the controller's result.

#include "CVisionCalibration.h"
#include "OwnWait.h"

#include <HoldToRunLine.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>

#include <Techora/Technology.h>

#include <memory>

namespace VisionCalibration {

namespace {
QString fixed3(double v) { return QString::number(v, 'f', 3); }
}

bool CVisionCalibration::checkAuthority()
{
    return Technology::StatusCheck(0x12, true);
}

int CVisionCalibration::getAxisCount()
{
    return Technology::RobotArm_AxisCount();
}

void CVisionCalibration::genNineRobotPos()
{
}

QVariantList CVisionCalibration::getCalibResult()
{
    QVariantList out;
    const auto &errors = m_func.current().CaliError;
    for (int i = 0; i < kResultCount; ++i)
        out << fixed3(errors[size_t(i)]);
    return out;
}

QVariantList CVisionCalibration::getCurrentJPos()
{
    tagJPos pos{};
    if (Technology::GetCurJPos(pos) != 0)
        return {};
    QVariantList out;
    for (int i = 0; i < kJointCount; ++i)
        out << fixed3(pos.Joint[i]);
    return out;
}

int CVisionCalibration::getCurrentCalibRobotPos(int posNo)
{
    return m_func.run().takeCurrentRobotPoint(posNo);
}

int CVisionCalibration::getCurrentCalibCameraPos(int posNo)
{
    CVisionCalibrationFunc *func = &m_func;
    // Armed here, before the worker starts: a stop pressed at once is kept.
    m_func.armCameraWait();
    m_acquireActive = true;
    const int rt = waitWithoutText([func, posNo] { return func->acquireCameraPoint(posNo, true); });
    m_acquireActive = false;
    return rt;
}

int CVisionCalibration::moveToJPosStart(const QVariantList &posValues)
{
    if (posValues.size() != kJointCount)
        return -1;
    JointPoint joints{};
    for (int i = 0; i < kJointCount; ++i)
        joints[size_t(i)] = posValues.at(i).toDouble();
    auto target = std::make_shared<tagJPos>();
    HoldToRunLine::Press press;
    press.key = HoldToRunKey::moveToPoint();
    press.what = pendaraTr("运动到点");
    // On the line's worker: the position read, then the start, and after them the release's
    // stop.  A release during the read sends nothing.
    press.ask = [joints, target] {
        const int rt = CalibrationRun::jointMoveTarget(joints, target.get());
        if (rt == 0)
            return QString();
        // Words for the operator, the code for the log; nothing went out.
        writeLog<spdlog::level::err>("vision calibration: move to point, position read failed: {}", rt);
        return pendaraTr("运动到点失败，读取机器人当前位置失败");
    };
    press.start = [target] { return CalibrationRun::startJointMove(*target) == 0; };
    press.stop = [] { return CalibrationRun::stopJointMove() == 0; };
    press.owner = this;
    press.answered = [](bool ok) {
        // Held whatever the answer: a start answered false may have moved, and the release
        // stops it.
        if (!ok)
            HoldToRunLine::sayStartNotConfirmed(HoldToRunKey::moveToPoint(), pendaraTr("运动到点"));
    };
    stopMoveToPos();
    m_movePress = HoldToRunLine::instance()->press(std::move(press));
    // 0: the press is on its way; its answer is reported by itself.
    return m_movePress ? 0 : CalibrationRun::MoveStartRefused;
}

int CVisionCalibration::stopMoveToPos()
{
    // Only a move this page's press sent is stopped, and only once; the stop follows the
    // press on the line and the release returns at once.
    if (m_movePress)
        HoldToRunLine::instance()->release(m_movePress);
    m_movePress = 0;
    return 0;
}

int CVisionCalibration::runCalib()
{
    CVisionCalibrationFunc *func = &m_func;
    // Armed here, before the worker starts: a stop pressed while the run computes its grid
    // is kept, and no move starts after it.
    m_func.run().newRun();
    m_func.armCameraWait();
    m_runActive = true;
    const int rt = waitWithoutText([func] { return func->run().runCalibTask(); });
    m_runActive = false;
    return rt;
}

void CVisionCalibration::stopCalib()
{
    // The overlay's stop ends a run and a standalone acquisition alike.
    m_func.run().requestStop();
    m_func.stopCameraWait();
}

int CVisionCalibration::calClaibResult()
{
    CVisionCalibrationFunc *func = &m_func;
    std::array<double, 9> matrix{};
    std::array<double, 8> values{};
    const int rt = runAndWait([func, &matrix, &values] { return func->run().calcCalibResult(matrix, values); });
    if (rt != 0)
        return rt;
    m_func.run().setCalibResultRecord(matrix, values);
    return 0;
}

void CVisionCalibration::stopOwnMotion()
{
    // The page goes away: nothing it started keeps the robot moving.
    stopMoveToPos();
    if (m_runActive || m_acquireActive)
        stopCalib();
}

} // namespace VisionCalibration
