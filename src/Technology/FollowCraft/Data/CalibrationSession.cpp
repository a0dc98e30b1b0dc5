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

void error(int flags, const char* text) { popErrorMessage(flags, "{}", pendaraTr(text)); }
void warning(int flags, const char* text) { popWarningMessage(flags, "{}", pendaraTr(text)); }
} // namespace

CalibrationSession::CalibrationSession(CFollowFunc& store, TeachPointState& teach, TeachPointOffset& offset)
    : m_store(store), m_teach(teach), m_offset(offset)
{
}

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
    int64_t count = 0;
    if (m_store.readBeltEncoder(count) != 0) {
        error(MsgBarAndTip, kEncoderFailed);
        return {};
    }
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    return {formatValue(x), formatValue(y), formatValue(z), qlonglong(count)};
}

QStringList CalibrationSession::accuracy(const QVariant& point1, const QVariant& point2)
{
    writeLog<spdlog::level::trace>("func:{}", "calAccuracy");
    const auto photo = BeltCalibration::parseTaughtPoint(point1);
    const auto teach = BeltCalibration::parseTaughtPoint(point2);
    if (!photo || !teach) {
        warning(MsgBarAndTip, "参数长度错误");
        return {};
    }
    if (m_store.getBeltType() != BeltCalibration::LineBelt)
        return {};
    const double ratio = m_store.getEncoderResolutionRatio();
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
    return {formatValue(converted[0]), formatValue(converted[1]), formatValue(converted[2]),
            formatValue(r.move), formatValue(r.error[0]), formatValue(r.error[1]), formatValue(r.error[2])};
}

QStringList CalibrationSession::photoPosition()
{
    int64_t count = 0;
    if (m_store.readBeltEncoder(count) != 0) {
        warning(MsgBarAndTip, kEncoderFailed);
        return {};
    }
    return {QString::number(count)};
}

QStringList CalibrationSession::teachPosition()
{
    int64_t count = 0;
    if (m_store.readBeltEncoder(count) != 0) {
        warning(MsgBarAndTip, kEncoderFailed);
        return {};
    }
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    return {formatValue(x), formatValue(y), formatValue(a), QString::number(count)};
}

QStringList CalibrationSession::takeTeachPosition()
{
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    int64_t count = 0;
    if (m_store.readBeltEncoder(count) != 0) {
        // The position stands; without its count no detect position can follow from it.
        m_teach.teachEncoderRead = false;
        error(MsgBarAndLog, "获取当前传送带位置失败");
    } else {
        m_teach.teachEncoder = count;
        m_teach.teachEncoderRead = true;
    }
    return {formatValue(x), formatValue(y), formatValue(a)};
}

QStringList CalibrationSession::detectPosition(const QVariant& teachPos)
{
    const auto taught = BeltCalibration::parseValues3(teachPos);
    if (!taught) {
        warning(MsgBarAndTip, "参数长度错误");
        return {};
    }
    int64_t latched = 0;
    uint16_t triggers = 0;
    if (m_store.readBeltPosition(unsigned(m_store.getCurrentBelt()), 1, latched, triggers) != 0) {
        error(MsgBarAndTip, "获取传感器触发时传送带位置失败");
        return {};
    }
    if (triggers == 0) {
        error(MsgBarAndTip, "传感器未正常进行触发");
        return {};
    }
    if (int16_t(triggers) > 1)
        error(MsgBarAndTip, "传感器触发次数>1");
    if (!m_teach.teachEncoderRead) {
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
    return {formatValue(detect.X), formatValue(detect.Y), formatValue((*taught)[2])};
}

QStringList CalibrationSession::takeRobotPoint(int index)
{
    writeLog<spdlog::level::trace>("idx:{}({})", index, "getCurPointXY");
    if (unsigned(index) > 8u)
        return {};
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    m_teach.robotPoints[size_t(index)] = {x, y};
    return {formatValue(x), formatValue(y)};
}

QVariant CalibrationSession::calibrate()
{
    // Calibrating writes the belt's matrix into the controller.
    if (ControlRights::check("calibrate") != 0)
        return {};
    const auto& robot = m_teach.offsetApplied ? m_teach.offsetRobotPoints : m_teach.robotPoints;
    std::array<double, 36> request{};
    for (size_t i = 0; i < 9; ++i) {
        request[2 * i] = m_teach.visionPoints[i].X;
        request[2 * i + 1] = m_teach.visionPoints[i].Y;
        request[18 + 2 * i] = robot[i].X;
        request[18 + 2 * i + 1] = robot[i].Y;
    }
    std::array<double, 17> reply{};
    bool usable = m_store.calibrateBelt(request, reply) == 0;
    for (double v : reply)
        usable = usable && std::isfinite(v);
    if (!usable) {
        error(MsgBarAndTip, "数值不合理，标定计算失败");
        return {};
    }
    std::array<double, 9> matrix{};
    std::array<double, 8> errors{};
    std::copy(reply.begin(), reply.begin() + 9, matrix.begin());
    std::copy(reply.begin() + 9, reply.end(), errors.begin());
    const QVariantMap result{
        {QStringLiteral("xerr"), pendaraTr("X平均误差：") + formatValue(errors[0])},
        {QStringLiteral("yerr"), pendaraTr("Y平均误差：") + formatValue(errors[1])},
    };
    writeLog<spdlog::level::trace>("calibrate:[{}][{}]", errors[0], errors[1]);

    std::array<double, 9> stored{};
    if (m_store.getCaliMat(stored) == 0 && BeltCalibration::matrixUnchanged(stored, matrix)) {
        popInfoMessage(MsgBarAndTip, "{}", pendaraTr("标定结果无变化"));
        return {};
    }
    m_store.setCaliMat(matrix);
    m_store.setCaliErr(errors);
    return result;
}

QString CalibrationSession::currentHeight()
{
    double x, y, z, a;
    if (!readPose(x, y, z, a, "取当前高度失败"))
        return {};
    return formatValue(z);
}

QString CalibrationSession::catchHeight(int index)
{
    std::vector<double> heights;
    if (m_store.getObjHeights(heights) != 0 || index < 0 || size_t(index) >= heights.size())
        return {};
    return formatValue(heights[size_t(index)]);
}

QStringList CalibrationSession::boundaryPosition(int type)
{
    if (type < 0 || type > 3)
        return {};
    double x, y, z, a;
    if (!readPose(x, y, z, a, kPoseFailed))
        return {};
    switch (type) {
    case 0:
        return {formatValue(x)};
    case 1:
        return {formatValue(x), formatValue(y)};
    case 2: {
        PointXY p3, p4;
        m_store.getTiltPoint(3, p3);
        m_store.getTiltPoint(4, p4);
        const auto offset = BeltCalibration::tiltedPickOffset(x, y, p3.X, p3.Y, p4.X, p4.Y);
        if (!offset) {
            warning(MsgBarAndTip, "下边界第3点与第4点的Y坐标相同，无法计算拾取下界偏移");
            return {};
        }
        return {formatValue(*offset)};
    }
    default:
        return {formatValue(CFollowFunc::angleOf(x, y))};
    }
}

} // namespace FollowCraft
