/*
 * Carries out the steps of belt calibration: it reads the robot pose and belt encoder through the
 * store, does the arithmetic with BeltCalibration and returns formatted strings, an empty result
 * meaning that the step gave nothing. The steps that talk to the robot or controller open an
 * OperationScope under a key of their own, so a later success withdraws what the same step said
 * before. The steps share the teach state: takeTeachPosition leaves the encoder count that
 * detectPosition needs, and takeRobotPoint fills the robot points that calibrate pairs with the
 * vision points. A calibration that gives a new matrix ends in the store's current belt.
 */
#include "CalibrationSession.h"

#include "BeltCalibration.h"
#include "CFollowFunc.h"
#include "ControlRights.h"
#include "TeachPointOffset.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <Techora/Technology.h>

#include <algorithm>
#include <cmath>

namespace FollowCraft {

using BeltCalibration::formatValue;

namespace {
constexpr int MsgBarAndLog = ToPrintInfo | ToLog;
constexpr int MsgBarAndTip = ToPrintInfo | ToTip;
constexpr const char* kPoseFailed = "获取机器人当前位置失败";
constexpr const char* kEncoderFailed = "获取当前编码器位置失败";

// Said about the step running (its OperationScope): the step's next success takes it away.
void error(int flags, const char* text) { OperationScope::fail(flags, "{}", pendaraTr(text)); }
void warning(int flags, const char* text) { OperationScope::warn(flags, "{}", pendaraTr(text)); }

MessageKey stepSaid(const char* step) { return FollowCraftMessages::calibration(step); }
// The index becomes part of the key, so a success at point 3 withdraws the failure of point 3 and
// leaves that of point 5 standing.
MessageKey stepSaid(const char* step, int index)
{
    return FollowCraftMessages::calibration(step) / std::to_string(index);
}

// The step went well: what it said before is past.
template <class Value>
Value done(const OperationScope& step, Value value)
{
    withdrawMessages(step.key());
    return value;
}
} // namespace

CalibrationSession::CalibrationSession(CFollowFunc& store, TeachPointState& teach, TeachPointOffset& offset)
    : m_store(store), m_teach(teach), m_offset(offset)
{
}

// Needs an OperationScope open in the caller, because the failure text is filed under the step
// running. The four outputs are written only on success; callers pass them uninitialised and must
// return on false before using them.
bool CalibrationSession::readPose(double& x, double& y, double& z, double& a, const char* failText)
{
    CFollowFunc::RobotPose p;
    if (m_store.readRobotPose(p) != 0) {
        error(MsgBarAndTip, failText);
        return false;
    }
    x = p.x;
    y = p.y;
    z = p.z;
    a = p.a;
    return true;
}

QVariantList CalibrationSession::conveyorPosition()
{
    // The count and the pose come from two separate exchanges, so they describe one moment only if
    // belt and robot stand still between them.
    const OperationScope step(stepSaid("conveyorPosition"));
    int64_t count = 0;
    if (m_store.readBeltEncoder(count) != 0) {
        error(MsgBarAndTip, kEncoderFailed);
        return {};
    }
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    return done(step, QVariantList{formatValue(x), formatValue(y), formatValue(z), qlonglong(count)});
}

// Has the controller convert the photo point, then compares it with the taught point using the
// belt travel between the two encoder counts. The reply is seven strings in a fixed order:
// converted x, y and third value, the move, then the three errors.
QStringList CalibrationSession::accuracy(const QVariant& point1, const QVariant& point2)
{
    writeLog<spdlog::level::trace>("func:{}", "calAccuracy");
    const OperationScope step(stepSaid("accuracy"));
    const auto photo = BeltCalibration::parseTaughtPoint(point1);
    const auto teach = BeltCalibration::parseTaughtPoint(point2);
    if (!photo || !teach) {
        warning(MsgBarAndTip, "参数长度错误");
        return {};
    }
    // Other belt types give an empty result without a message.
    if (m_store.getBeltType() != BeltCalibration::LineBelt)
        return {};
    const double ratio = m_store.getEncoderResolutionRatio();
    // Checked before the exchange, so an unusable ratio costs no round trip to the controller. NaN
    // needs the isfinite test, since it does not compare equal to zero.
    if (ratio == 0.0 || !std::isfinite(ratio)) {
        warning(MsgBarAndTip, "编码器分辨率未设置，无法计算");
        return {};
    }
    std::array<double, 3> converted{};
    if (m_store.calcAccuracy(unsigned(m_store.getCurrentBelt()), {photo->x, photo->y, photo->third},
                             converted) != 0) {
        error(MsgBarAndTip, "发送数据失败");
        return {};
    }
    const auto r = BeltCalibration::accuracy(ratio, converted, photo->encoder,
                                             {teach->x, teach->y, teach->third}, teach->encoder);
    if (r.outcome != BeltCalibration::Outcome::Ok) {
        warning(MsgBarAndTip, "编码器分辨率未设置，无法计算");
        return {};
    }
    return done(step, QStringList{formatValue(converted[0]), formatValue(converted[1]), formatValue(converted[2]),
                                  formatValue(r.move), formatValue(r.error[0]), formatValue(r.error[1]),
                                  formatValue(r.error[2])});
}

QStringList CalibrationSession::photoPosition()
{
    const OperationScope step(stepSaid("photoPosition"));
    int64_t count = 0;
    if (m_store.readBeltEncoder(count) != 0) {
        warning(MsgBarAndTip, kEncoderFailed);
        return {};
    }
    return done(step, QStringList{QString::number(count)});
}

QStringList CalibrationSession::teachPosition()
{
    const OperationScope step(stepSaid("teachPosition"));
    int64_t count = 0;
    if (m_store.readBeltEncoder(count) != 0) {
        warning(MsgBarAndTip, kEncoderFailed);
        return {};
    }
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    return done(step, QStringList{formatValue(x), formatValue(y), formatValue(a), QString::number(count)});
}

QStringList CalibrationSession::takeTeachPosition()
{
    const OperationScope step(stepSaid("takeTeachPosition"));
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    int64_t count = 0;
    // Formatted before the encoder is read, so that the position can still be returned when that
    // read fails.
    const QStringList position{formatValue(x), formatValue(y), formatValue(a)};
    if (m_store.readBeltEncoder(count) != 0) {
        // The position stands; without its count no detect position can follow from it.
        m_teach.teachEncoderRead = false;
        error(MsgBarAndLog, "获取当前传送带位置失败");
        return position;
    }
    // The count and its flag are set together; detectPosition trusts the count only while the flag
    // is true.
    m_teach.teachEncoder = count;
    m_teach.teachEncoderRead = true;
    return done(step, position);
}

// Works out where the taught point lay when the sensor fired: the teach count and the count
// latched at the trigger give the belt travel, and the taught x and y are shifted by it. The teach
// position must have been taken first.
QStringList CalibrationSession::detectPosition(const QVariant& teachPos)
{
    const OperationScope step(stepSaid("detectPosition"));
    const auto taught = BeltCalibration::parseValues3(teachPos);
    if (!taught) {
        warning(MsgBarAndTip, "参数长度错误");
        return {};
    }
    int64_t latched = 0;
    uint16_t triggers = 0;
    // Kind 1 asks for the count latched at the sensor trigger, together with the number of
    // triggers; readBeltEncoder gives the present count instead.
    if (m_store.readBeltPosition(unsigned(m_store.getCurrentBelt()), 1, latched, triggers) != 0) {
        error(MsgBarAndTip, "获取传感器触发时传送带位置失败");
        return {};
    }
    // Without a trigger the latched count belongs to no detection, so nothing may be computed from
    // it.
    if (triggers == 0) {
        error(MsgBarAndTip, "传感器未正常进行触发");
        return {};
    }
    const bool severalTriggers = int16_t(triggers) > 1;
    if (severalTriggers)
        error(MsgBarAndTip, "传感器触发次数>1");
    if (!m_teach.teachEncoderRead) {
        // The count the teach position did not get: taking the teach position again mends it.
        const OperationScope teachStep(stepSaid("takeTeachPosition"));
        error(MsgBarAndTip, "获取当前传送带位置失败");
        return {};
    }
    const auto travel = BeltCalibration::beltTravel(m_teach.teachEncoder, latched,
                                                    m_store.getEncoderResolutionRatio());
    if (!travel) {
        warning(MsgBarAndTip, "编码器分辨率不能为0");
        return {};
    }
    PointXY detect;
    if (!m_offset.offsetPoint(*travel, m_store.getBeltType(), m_store.getWobjCoorId(),
                              {(*taught)[0], (*taught)[1]}, detect))
        return {};
    // The third taught value passes through unchanged; only x and y move with the belt.
    const QStringList detected{formatValue(detect.X), formatValue(detect.Y), formatValue((*taught)[2])};
    // A caution about this very result stands with it.
    return severalTriggers ? detected : done(step, detected);
}

QStringList CalibrationSession::takeRobotPoint(int index)
{
    writeLog<spdlog::level::trace>("idx:{}({})", index, "getCurPointXY");
    // The cast lets one comparison reject both ends: -1 becomes a huge unsigned number, so only 0
    // to 8 pass.
    if (unsigned(index) > 8u)
        return {};
    const OperationScope step(stepSaid("robotPoint", index));
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    // Stored after the read has succeeded, so a failed read keeps the point taken earlier.
    m_teach.robotPoints[size_t(index)] = {x, y};
    return done(step, QStringList{formatValue(x), formatValue(y)});
}

QVariant CalibrationSession::calibrate()
{
    const OperationScope step(stepSaid("calibrate"));
    // Calibrating writes the belt's matrix into the controller.
    if (ControlRights::check("calibrate") != 0)
        return {};
    // While offsetApplied is set, the offset points go into the calibration and the points as
    // taken are left out.
    const auto& robot = m_teach.offsetApplied ? m_teach.offsetRobotPoints : m_teach.robotPoints;
    std::array<double, 36> request{};
    // Vision points fill places 0 to 17 and robot points 18 to 35, as x, y pairs. For i = 8 that
    // is 16 and 17, then 34 and 35. Both sets must be in the same order, since they are matched by
    // index.
    for (size_t i = 0; i < 9; ++i) {
        request[2 * i] = m_teach.visionPoints[i].X;
        request[2 * i + 1] = m_teach.visionPoints[i].Y;
        request[18 + 2 * i] = robot[i].X;
        request[18 + 2 * i + 1] = robot[i].Y;
    }
    std::array<double, 17> reply{};
    // One non-finite number rejects the whole reply, so neither matrix nor errors reach the store
    // in part.
    bool usable = m_store.calibrateBelt(request, reply) == 0;
    for (double v : reply)
        usable = usable && std::isfinite(v);
    if (!usable) {
        error(MsgBarAndTip, "数值不合理，标定计算失败");
        return {};
    }
    std::array<double, 9> matrix{};
    std::array<double, 8> errors{};
    // The 17 values split into the matrix (0 to 8) and eight errors (9 to 16).
    std::copy(reply.begin(), reply.begin() + 9, matrix.begin());
    std::copy(reply.begin() + 9, reply.end(), errors.begin());
    // Only the first two errors are shown to the operator; all eight are stored below.
    const QVariantMap result{
        {QStringLiteral("xerr"), pendaraTr("X平均误差：") + formatValue(errors[0])},
        {QStringLiteral("yerr"), pendaraTr("Y平均误差：") + formatValue(errors[1])},
    };
    writeLog<spdlog::level::trace>("calibrate:[{}][{}]", errors[0], errors[1]);

    std::array<double, 9> stored{};
    // An unchanged matrix ends here with a notice and an empty result, and the stored errors stay
    // as they were. If the stored matrix cannot be fetched, the comparison is skipped and the new
    // one is stored.
    if (m_store.getCaliMat(stored) == 0 && BeltCalibration::matrixUnchanged(stored, matrix)) {
        popInfoMessage(step.key(), MsgBarAndTip, "{}", pendaraTr("标定结果无变化"));
        return {};
    }
    m_store.setCaliMat(matrix);
    m_store.setCaliErr(errors);
    return done(step, QVariant(result));
}

QString CalibrationSession::currentHeight()
{
    const OperationScope step(stepSaid("currentHeight"));
    double x, y, z, a;
    if (!readPose(x, y, z, a, "取当前高度失败"))
        return {};
    return done(step, formatValue(z));
}

// Answers from the stored heights without asking the robot. The negative test must precede the
// cast to size_t; a bad index gives an empty string and no message.
QString CalibrationSession::catchHeight(int index)
{
    std::vector<double> heights;
    if (m_store.getObjHeights(heights) != 0 || index < 0 || size_t(index) >= heights.size())
        return {};
    return formatValue(heights[size_t(index)]);
}

// The type selects what is made of the current pose: x alone, x and y, the pick offset against
// tilt points 3 and 4, or an angle.
QStringList CalibrationSession::boundaryPosition(int type)
{
    if (type < 0 || type > 3)
        return {};
    const OperationScope step(stepSaid("boundary", type));
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    switch (type) {
    case 0:
        return done(step, QStringList{formatValue(x)});
    case 1:
        return done(step, QStringList{formatValue(x), formatValue(y)});
    case 2: {
        PointXY p3, p4;
        m_store.getTiltPoint(3, p3);
        m_store.getTiltPoint(4, p4);
        const auto offset = BeltCalibration::tiltedPickOffset(x, y, p3.X, p3.Y, p4.X, p4.Y);
        // No offset exists when points 3 and 4 have the same Y.
        if (!offset) {
            warning(MsgBarAndTip, "下边界第3点与第4点的Y坐标相同，无法计算拾取下界偏移");
            return {};
        }
        return done(step, QStringList{formatValue(*offset)});
    }
    // The range check above leaves only type 3 here. The angle is that of the position seen from
    // the origin, so x = 0, y = 10 gives 90 degrees.
    default:
        return done(step, QStringList{formatValue(CFollowFunc::angleOf(x, y))});
    }
}

} // namespace FollowCraft
