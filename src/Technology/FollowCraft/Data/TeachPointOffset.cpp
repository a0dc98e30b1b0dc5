/*
 * Moves taught robot points back by the belt's travel, either all nine for the page or one for a
 * caller that already knows the distance. setOffset stores the teach position, then
 * offsetRbtPoints derives the travel and subtracts it from X on a line belt or passes it to
 * turnOnDisc on a disc belt. turnOnDisc packs a block with request, has the store exchange it and
 * unpacks it with results. offsetApplied and offsetRobotPoints in m_teach are shared state: a
 * failed calculation clears the flag through refuse, and the moved points are stored only after
 * all nine are computed.
 */
#include "TeachPointOffset.h"

#include "BeltCalibration.h"
#include "CFollowFunc.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FollowCraft {

namespace {
constexpr int MsgBar = ToPrintInfo;
constexpr int MsgBarAndTip = ToPrintInfo | ToTip;
// Resolutions closer to 0 than this give no travel.
constexpr double kMinResolution = 1e-9;

// Byte offsets in the 1557 block.
constexpr size_t kType = 0, kAngle = 8, kCount = 16, kFrame = 24, kPoints = 72, kResults = 216;

template <typename T>
void put(TeachPointOffset::Block& b, size_t at, const T& v)
{
    // The block is an array of 32-bit words, so a double in it need not be 8-byte aligned; memcpy
    // copes with that. The type of v sets the width written, so it must match the field.
    std::memcpy(reinterpret_cast<uint8_t*>(b.data()) + at, &v, sizeof v);
}

double getDouble(const TeachPointOffset::Block& b, size_t at)
{
    double v = 0.0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(b.data()) + at, sizeof v);
    return v;
}
} // namespace

TeachPointOffset::TeachPointOffset(CFollowFunc& store, TeachPointState& teach, Notify notify)
    : m_store(store), m_teach(teach), m_notify(std::move(notify))
{
}

TeachPointOffset::Block TeachPointOffset::request(int32_t beltType, double angle, int count,
                                                  const std::array<double, 6>& userFrame,
                                                  const PointXY* points)
{
    // Zeroing leaves the gaps after the 4-byte type and count, the unused point slots and the
    // result area at 0.
    Block b{};
    put(b, kType, beltType);
    put(b, kAngle, angle);
    put(b, kCount, int32_t(count));
    for (size_t i = 0; i < 6; ++i)
        put(b, kFrame + 8 * i, userFrame[i]);
    // A tenth point would start at 72 + 16 * 9 = 216, which is the first result.
    for (int i = 0; i < count && i < 9; ++i) {
        put(b, kPoints + 16 * size_t(i), points[i].X);
        put(b, kPoints + 16 * size_t(i) + 8, points[i].Y);
    }
    return b;
}

// Reads nine slots however many points were asked for, so only the first count entries mean
// anything to the caller.
std::array<PointXY, 9> TeachPointOffset::results(const Block& block)
{
    std::array<PointXY, 9> out{};
    for (size_t i = 0; i < 9; ++i)
        out[i] = {getDouble(block, kResults + 16 * i), getDouble(block, kResults + 16 * i + 8)};
    return out;
}

QVariantList TeachPointOffset::pointTexts(const std::array<PointXY, 9>& points)
{
    // Each pair is wrapped in a QVariant of its own; appending the inner list directly would
    // flatten the pairs into 18 texts.
    QVariantList list;
    for (const PointXY& p : points)
        list << QVariant(QVariantList{BeltCalibration::formatValue(p.X), BeltCalibration::formatValue(p.Y)});
    return list;
}

namespace {
// What the offset's checks and its calculation say stands until an offset is made.
MessageKey teachOffsetSaid() { return MessageKey("followCraft/teachOffset"); }
} // namespace

QVariant TeachPointOffset::setOffset(bool offset, double beltPosition)
{
    const OperationScope said(teachOffsetSaid());
    // A position that does not fit the encoder's 64-bit count would be no position at all.
    if (!(beltPosition > -9.2e18 && beltPosition < 9.2e18)) {
        // NaN fails both comparisons and ends here too. The stored teach position keeps its former
        // value.
        OperationScope::warn(MsgBarAndTip, "{}", pendaraTr("参数错误"));
        refuse();
        return QVariantMap();
    }
    // Stored first because offsetRbtPoints reads the position from m_teach. The cut is toward
    // zero: 1234.9 gives 1234.
    m_teach.beltPosForTeach = int64_t(std::trunc(beltPosition));
    m_teach.offsetApplied = offset;
    if (offset) {
        QVariantMap out;
        offsetRbtPoints(out);
        return out;
    }
    return QVariantMap{{QStringLiteral("robotPoints"), pointTexts(m_teach.robotPoints)}};
}

// Always returns false, so that a failing path can clear the flag, tell the page and leave in one
// statement.
bool TeachPointOffset::refuse()
{
    m_teach.offsetApplied = false;
    if (m_notify.offsetChanged)
        m_notify.offsetChanged(false);
    return false;
}

bool TeachPointOffset::offsetRbtPoints(QVariantMap& out)
{
    const OperationScope said(teachOffsetSaid());
    const double ratio = m_store.getEncoderResolutionRatio();
    // The negated comparison also catches NaN. A negative ratio passes, since its sign decides
    // which count direction is forward travel.
    if (!(std::fabs(ratio) >= kMinResolution) || !std::isfinite(ratio)) {
        OperationScope::warn(MsgBarAndTip, "{}", pendaraTr("编码器分辨率不能为0"));
        return refuse();
    }
    const int16_t beltType = m_store.getBeltType();
    // With a teach count of 15000, a vision count of 5000 and a ratio of 100, d is 100, and a line
    // belt point at X 350 goes back to X 250.
    const int64_t vision = m_store.getBeltPosForVision();
    // The difference of two 64-bit counts can overflow in integers, never in doubles.
    const double d = (double(m_teach.beltPosForTeach) - double(vision)) / ratio;
    writeLog<spdlog::level::info>(
        "offsetRbtPoints: beltType:{} ratio:{} beltCntPose:{} beltPosForVision:{} dist:{}",
        beltType, ratio, m_teach.beltPosForTeach, vision, d);

    // Set ahead of the checks below, whose failures clear it again through refuse. The distance is
    // reported before its sign is tested, so the page receives a negative value as well.
    m_teach.offsetApplied = true;
    if (m_notify.offsetValue)
        m_notify.offsetValue(BeltCalibration::formatValue(d),
                             beltType == BeltCalibration::DiscBelt ? QStringLiteral("°") : QStringLiteral("mm"));
    if (d < 0) {
        OperationScope::warn(MsgBar, "{}", pendaraTr("偏移量为负值"));
        return refuse();
    }

    // Working on a copy keeps m_teach.offsetRobotPoints as it was if the calculation fails.
    std::array<PointXY, 9> moved = m_teach.robotPoints;
    if (beltType == BeltCalibration::LineBelt) {
        for (size_t i = 0; i < moved.size(); ++i) {
            moved[i].X -= d;
            writeLog<spdlog::level::info>("offsetRbtPoints linear point[{}]: robot({},{}) -> offset({},{})", i,
                                          m_teach.robotPoints[i].X, m_teach.robotPoints[i].Y,
                                          moved[i].X, moved[i].Y);
        }
    } else if (beltType == BeltCalibration::DiscBelt) {
        // The disc carried the points forward by d degrees, so a travel of 30 asks for a turn of
        // -30.
        if (!turnOnDisc(-d, m_store.getWobjCoorId(), 9, m_teach.robotPoints.data(), moved.data(), MsgBarAndTip))
            return refuse();
        for (size_t i = 0; i < moved.size(); ++i)
            writeLog<spdlog::level::info>("offsetRbtPoints disc point[{}]: robot({},{}) -> offset({},{})", i,
                                          m_teach.robotPoints[i].X, m_teach.robotPoints[i].Y,
                                          moved[i].X, moved[i].Y);
    } else {
        return refuse();
    }

    m_teach.offsetRobotPoints = moved;
    out[QStringLiteral("robotPoints")] = pointTexts(moved);
    withdrawMessages(said.key());
    if (m_notify.offsetChanged)
        m_notify.offsetChanged(true);
    return true;
}

// Needs count from 1 to 9, the slots of the block, and room for count points in out.
bool TeachPointOffset::turnOnDisc(double angle, int16_t wobjNumber, int count, const PointXY* in,
                                  PointXY* out, int messageFlags)
{
    std::array<double, 6> frame{};
    if (m_store.readUserFrame(wobjNumber, frame) != 0) {
        OperationScope::fail(messageFlags, "{}", pendaraTr("获取工件坐标系参数失败"));
        return false;
    }
    writeLog<spdlog::level::info>("offsetRbtPoints disc: wobjNo:{} dist:{} UFrame[{},{},{},{},{},{}]", wobjNumber,
                                  angle, frame[0], frame[1], frame[2], frame[3], frame[4], frame[5]);
    Block block = request(BeltCalibration::DiscBelt, angle, count, frame, in);
    if (m_store.offsetRobotPoints(block) != 0) {
        OperationScope::fail(messageFlags, "{}", pendaraTr("点位偏移计算失败"));
        return false;
    }
    const auto turned = results(block);
    for (int i = 0; i < count; ++i) {
        // An answer that is no number is no point.
        if (!std::isfinite(turned[size_t(i)].X) || !std::isfinite(turned[size_t(i)].Y)) {
            OperationScope::fail(messageFlags, "{}", pendaraTr("点位偏移计算失败"));
            return false;
        }
    }
    // Copied only after every requested point proved finite, so out keeps its content on failure.
    std::copy(turned.begin(), turned.begin() + count, out);
    return true;
}

// Reads and changes nothing in m_teach and notifies nobody. Unlike offsetRbtPoints it accepts a
// negative distance: X 100 with -20 gives 120.
bool TeachPointOffset::offsetPoint(double distance, int16_t beltType, int16_t wobjNumber,
                                   const PointXY& in, PointXY& out)
{
    // On a line belt NaN or infinity would otherwise go straight into X.
    if (!std::isfinite(distance))
        return false;
    if (beltType == BeltCalibration::LineBelt) {
        out = {in.X - distance, in.Y};
        return true;
    }
    if (beltType == BeltCalibration::DiscBelt) {
        PointXY turned;
        if (!turnOnDisc(-distance, wobjNumber, 1, &in, &turned, MsgBar))
            return false;
        out = turned;
        return true;
    }
    return false;
}

} // namespace FollowCraft
