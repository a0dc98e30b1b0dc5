/*
 * Computes belt resolutions, belt travel and calibration errors from positions and encoder counts,
 * keeping no state between calls. Position arguments pass the parse functions first, which turn
 * lists into fixed arrays or a TaughtPoint. encoderRatio and verifyEncoderRatio then divide a
 * count difference by a distance on a line belt or by a turn on a disc belt, the turn coming from
 * polarAngle and wrapDegrees. Divisors are checked beforehand, and a failure comes back as an
 * Outcome or an empty optional.
 */
#include "BeltCalibration.h"

#include <cmath>
#include <limits>

namespace FollowCraft {
namespace BeltCalibration {

namespace {

constexpr double kDegreesPerRadian = 180.0 / kPi;
// Chords shorter than this (mm) have no direction; chords whose directions differ by less than
// this sine are taken as parallel.
constexpr double kMinChord = 1e-6;
constexpr double kParallelSine = 1e-6;

template <std::size_t N>
std::optional<std::array<double, N>> parseValues(const QVariant& v)
{
    if (!v.canConvert<QVariantList>())
        return std::nullopt;
    const QVariantList list = v.toList();
    if (list.size() != int(N))
        return std::nullopt;
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const QVariant& item = list.at(int(i));
        bool ok = false;
        // Texts are trimmed, so " 12.5 " reads as 12.5, while an empty text leaves ok false and
        // refuses the whole list.
        const double d = item.type() == QVariant::String ? item.toString().trimmed().toDouble(&ok)
                                                         : item.toDouble(&ok);
        // The finite check is needed besides ok, because Qt also reads "inf" and "nan" as numbers.
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        out[i] = d;
    }
    return out;
}

// Whole encoder counts between two readings, computed without overflowing.
double countsBetween(int64_t to, int64_t from)
{
    // Subtracting as int64_t could overflow: 9e18 minus -9e18 is 1.8e19. As doubles it fits,
    // though counts beyond 2^53 lose their last digits.
    return std::trunc(double(to) - double(from));
}

} // namespace

QString formatValue(double v) { return QString::number(v, 'f', 3); }

std::optional<std::array<double, 4>> parseValues4(const QVariant& v) { return parseValues<4>(v); }
std::optional<std::array<double, 3>> parseValues3(const QVariant& v) { return parseValues<3>(v); }

std::optional<TaughtPoint> parseTaughtPoint(const QVariant& v)
{
    const auto values = parseValues4(v);
    if (!values)
        return std::nullopt;
    const double e = (*values)[3];
    // An encoder count must fit the controller's 64-bit counter.
    if (!(e > -9.2e18 && e < 9.2e18))
        return std::nullopt;
    TaughtPoint p;
    p.x = (*values)[0];
    p.y = (*values)[1];
    p.third = (*values)[2];
    // Drops a fraction toward zero: 1200.7 becomes 1200. The range check above must come first,
    // since casting a double that does not fit is undefined.
    p.encoder = int64_t(e);
    return p;
}

double wrapDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    // fmod keeps the sign, so one correction is enough: 270 becomes -90, -190 becomes 170, and
    // -180 becomes 180, which keeps the lower end open.
    double r = std::fmod(degrees, 360.0);   // (-360, 360)
    if (r > 180.0)
        r -= 360.0;
    else if (r <= -180.0)
        r += 360.0;
    return r;
}

// kPi is slightly smaller than π, so atan2 times the factor can come out a hair above 180; the
// wrap keeps the result in range.
double polarAngle(double x, double y) { return wrapDegrees(std::atan2(y, x) * kDegreesPerRadian); }

double turnBetween(const TaughtPoint& p1, const TaughtPoint& p2)
{
    // From 170° to -170° the difference is -340, which wraps to a turn of 20. A real turn beyond
    // 180° therefore reads as the shorter one the other way.
    return wrapDegrees(polarAngle(p2.x, p2.y) - polarAngle(p1.x, p1.y));
}

QString outcomeText(Outcome o)
{
    switch (o) {
    case Outcome::TooClose:
        return QStringLiteral("取点距离过小， 无效的计算数据");
    case Outcome::TurnTooSmall:
        return QStringLiteral("取点角度差过小，无效的计算数据");
    case Outcome::PageChordDegenerate:
        return QStringLiteral("当前页面第一点与第二点的坐标差值过小，无法计算传送带运动位置偏差");
    case Outcome::StoredChordDegenerate:
        return QStringLiteral("编码器设置页面第一点与第二点的坐标差值过小，无法计算传送带运动位置偏差");
    case Outcome::NoResolution:
        return QStringLiteral("编码器分辨率未设置，无法计算");
    case Outcome::Ok:
    case Outcome::NotCalibratable:
        break;
    }
    return QString();
}

// Example for a line belt: 5000 counts from (0, 0, 0) to (30, 40, 0) give 5000 / 50 = 100 per mm,
// and -100 if the count fell. On failure the ratio stays 0, for which forward() is true, so the
// outcome must be looked at first.
RatioResult encoderRatio(int beltKind, const TaughtPoint& p1, const TaughtPoint& p2)
{
    RatioResult r;
    const double counts = countsBetween(p2.encoder, p1.encoder);
    if (beltKind == LineBelt) {
        const double distance = std::hypot(p2.x - p1.x, p2.y - p1.y, p2.third - p1.third);
        // Written as a negated >= so that a distance that is not a number is refused as well.
        if (!(distance >= kMinDistance)) {
            r.outcome = Outcome::TooClose;
            return r;
        }
        r.ratio = counts / distance;
    } else if (beltKind == DiscBelt) {
        const double turn = turnBetween(p1, p2);
        if (!(std::fabs(turn) >= kMinAngle)) {
            r.outcome = Outcome::TurnTooSmall;
            return r;
        }
        r.ratio = counts / turn;
    } else {
        r.outcome = Outcome::NotCalibratable;
    }
    return r;
}

std::optional<std::array<double, 2>> centreFromChords(double p1x, double p1y, double p2x,
                                                      double p2y, double q1x, double q1y,
                                                      double q2x, double q2y)
{
    // Each bisector is the set of points c with (c − m)·d = 0, d the chord, m its midpoint:
    // two linear equations d·c = d·m, solved by Cramer's rule.
    const double ax = p2x - p1x, ay = p2y - p1y;
    const double bx = q2x - q1x, by = q2y - q1y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (!(la >= kMinChord) || !(lb >= kMinChord))
        return std::nullopt;
    const double det = ax * by - ay * bx;
    // det equals la · lb · sine of the angle between the chords, so scaling the limit by both
    // lengths makes the test independent of how long the chords are.
    if (!(std::fabs(det) >= kParallelSine * la * lb))
        return std::nullopt;
    // Example: chords (2,1)-(1,2) and (1,2)-(0,1) give a = (-1,1), b = (-1,-1), det = 2, ra = 0,
    // rb = -2, and so the centre (1, 1).
    const double ra = ax * (p1x + p2x) / 2.0 + ay * (p1y + p2y) / 2.0;
    const double rb = bx * (q1x + q2x) / 2.0 + by * (q1y + q2y) / 2.0;
    return std::array<double, 2>{(ra * by - ay * rb) / det, (ax * rb - ra * bx) / det};
}

VerificationResult verifyEncoderRatio(int beltKind, const TaughtPoint& p1, const TaughtPoint& p2,
                                      double storedRatio, const TaughtPoint& s1,
                                      const TaughtPoint& s2)
{
    VerificationResult r;
    const double counts = double(p2.encoder) - double(p1.encoder);
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    if (beltKind == LineBelt) {
        const double distance = std::hypot(dx, dy, p2.third - p1.third);
        if (!(distance >= kMinDistance)) {
            r.outcome = Outcome::TooClose;
            return r;
        }
        r.resolution = counts / distance;
        r.error = r.resolution - storedRatio;
        // The acute angle between the belt's travel and the X axis; a purely vertical travel
        // (no X or Y change at all) has no direction and shows 0.
        r.deviation = std::atan2(std::fabs(dy), std::fabs(dx)) * kDegreesPerRadian;
        return r;
    }
    if (beltKind != DiscBelt) {
        r.outcome = Outcome::NotCalibratable;
        return r;
    }
    const double turn = turnBetween(p1, p2);
    if (!(std::fabs(turn) >= kMinAngle)) {
        r.outcome = Outcome::TurnTooSmall;
        return r;
    }
    r.resolution = counts / turn;
    // Resolution and error are filled in before the chord checks, so they are valid even when the
    // outcome reports a degenerate chord.
    r.error = r.resolution - storedRatio;
    if (!(std::hypot(dx, dy) >= kMinChord)) {
        r.outcome = Outcome::PageChordDegenerate;
        return r;
    }
    if (!(std::hypot(s2.x - s1.x, s2.y - s1.y) >= kMinChord)) {
        r.outcome = Outcome::StoredChordDegenerate;
        return r;
    }
    // When no centre is found the outcome stays Ok and deviation stays empty; callers must test
    // the optional.
    if (const auto c = centreFromChords(p1.x, p1.y, p2.x, p2.y, s1.x, s1.y, s2.x, s2.y))
        r.deviation = std::hypot((*c)[0], (*c)[1]);
    return r;
}

AccuracyResult accuracy(double ratio, const std::array<double, 3>& converted, int64_t photoEncoder,
                        const std::array<double, 3>& taught, int64_t teachEncoder)
{
    AccuracyResult r;
    const auto move = beltTravel(teachEncoder, photoEncoder, ratio);
    if (!move) {
        r.outcome = Outcome::NoResolution;
        return r;
    }
    r.move = *move;
    // Example: ratio 100, photo at 10000 and teach at 25000 give a move of 150; converted X 20 and
    // taught X 171 then leave an error of 1.
    r.error[0] = taught[0] - (converted[0] + r.move);
    r.error[1] = taught[1] - converted[1];
    r.error[2] = wrapDegrees(taught[2] - converted[2]);
    return r;
}

std::optional<double> beltTravel(int64_t toEncoder, int64_t fromEncoder, double ratio)
{
    if (ratio == 0.0 || !std::isfinite(ratio))
        return std::nullopt;
    // The signs of count and ratio cancel: a count falling by 5000 at ratio -100 is a travel of
    // +50.
    return (double(toEncoder) - double(fromEncoder)) / ratio;
}

std::optional<double> tiltedPickOffset(double xc, double yc, double x3, double y3, double x4,
                                       double y4)
{
    // Tested before the Y difference, so two coinciding points also end here instead of dividing
    // by zero.
    if (std::fabs(x3 - x4) < 1e-6)
        return x3 - xc;
    if (std::fabs(y4 - y3) < 1e-6)
        return std::nullopt;
    // Example: points (100, 0) and (120, 40) at yc = 10 cross at X 105; with xc = 50 the offset is
    // 55.
    return x3 + (yc - y3) * (x4 - x3) / (y4 - y3) - xc;
}

bool matrixUnchanged(const std::array<double, 9>& stored, const std::array<double, 9>& next)
{
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Negated so that a value that is not a number counts as a change.
        if (!(std::fabs(next[i] - stored[i]) <= 0.0001))
            return false;
    }
    return true;
}

} // namespace BeltCalibration
} // namespace FollowCraft
