#pragma once

// The conveyor calibration arithmetic, free of controller reads and messages so that the page
// object only gathers positions and shows what comes back: the encoder resolution from two
// taught positions and its verification, the vision conversion accuracy, the distance a belt
// moved between two encoder counts, the pick offset to the tilted lower boundary and the check
// whether a new calibration matrix changes anything.
//
// Every result says why it could not be computed (a code and the operator's text, untranslated,
// to be shown through the "Pendara" context) instead of handing back an infinite or not-a-number
// value: distances, slopes and resolutions that can be zero are checked before they divide, and
// angle differences are taken the short way round, across ±180°.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

namespace FollowCraft {
namespace BeltCalibration {

// Belt kinds as the belt record stores them.
enum BeltKind : int { LineBelt = 0, DiscBelt = 1 };

// A taught position: x, y, the third value (z on a line belt, the angle a elsewhere) and the
// belt's encoder count at that moment.
struct TaughtPoint {
    double x = 0.0;
    double y = 0.0;
    double third = 0.0;
    int64_t encoder = 0;
};

// The value of π the stored resolutions were computed with; kept so that a recomputed
// resolution matches the ones already in belt files to the last digit shown.
constexpr double kPi = 3.141592653589;

// Smallest distance (mm) and angle (°) between two taught positions that give a resolution.
constexpr double kMinDistance = 0.1;
constexpr double kMinAngle = 0.1;

// Results are shown to the operator with three decimals.
QString formatValue(double v);

// A position argument from QML: a list of exactly `count` values, each a number or a text that
// reads as one.  Anything else (wrong length, a value that is not a number) gives nothing, so a
// typo in a field is refused rather than taken as 0.
std::optional<std::array<double, 4>> parseValues4(const QVariant& v);
std::optional<std::array<double, 3>> parseValues3(const QVariant& v);
std::optional<TaughtPoint> parseTaughtPoint(const QVariant& v);

// An angle in degrees brought into (-180, 180].
double wrapDegrees(double degrees);
// The angle of (x, y) about the origin, in degrees, in (-180, 180].
double polarAngle(double x, double y);
// The turn from the polar angle of p1 to that of p2, the short way round: in (-180, 180].
double turnBetween(const TaughtPoint& p1, const TaughtPoint& p2);

// Codes of the calculations; the page maps them to its own result values.
enum class Outcome {
    Ok,
    NotCalibratable,      // a belt kind without this calculation: nothing computed, no message
    TooClose,             // line belt: positions closer than kMinDistance
    TurnTooSmall,         // disc belt: turn smaller than kMinAngle
    PageChordDegenerate,  // disc verification: this page's two points coincide
    StoredChordDegenerate,// disc verification: the stored two points coincide
    NoResolution,         // the stored resolution is 0 or not a number
};

// The operator's text for an outcome ("" for Ok and NotCalibratable).
QString outcomeText(Outcome o);

struct RatioResult {
    Outcome outcome = Outcome::Ok;
    double ratio = 0.0;        // pulses per mm (line) or per degree (disc), signed
    bool forward() const { return ratio >= 0.0; }
};

// Resolution from two taught positions.  The encoder difference is taken in whole counts.
RatioResult encoderRatio(int beltKind, const TaughtPoint& p1, const TaughtPoint& p2);

struct VerificationResult {
    Outcome outcome = Outcome::Ok;
    double resolution = 0.0;   // this page's resolution
    double error = 0.0;        // resolution − stored
    // Line belt: the belt's direction away from the X axis (°).  Disc belt: the distance of the
    // estimated disc centre from the work-object origin (mm); nothing when the two chords lie on
    // one line (their bisectors are parallel) and no centre can be estimated.
    std::optional<double> deviation;
};

// Checks the stored resolution with two new positions; `s1`, `s2` are the positions the stored
// resolution was computed from (used on a disc belt to estimate the centre).
VerificationResult verifyEncoderRatio(int beltKind, const TaughtPoint& p1, const TaughtPoint& p2,
                                      double storedRatio, const TaughtPoint& s1,
                                      const TaughtPoint& s2);

// The centre of the circle whose chords are p1-p2 and q1-q2 (the meeting point of their
// perpendicular bisectors); nothing when a chord has no length or the bisectors are parallel.
std::optional<std::array<double, 2>> centreFromChords(double p1x, double p1y, double p2x,
                                                      double p2y, double q1x, double q1y,
                                                      double q2x, double q2y);

struct AccuracyResult {
    Outcome outcome = Outcome::Ok;
    double move = 0.0;                   // belt travel between photo and teach (mm)
    std::array<double, 3> error{};       // taught − (converted moved along the belt), A wrapped
};

// `converted` is the vision point converted to robot values by the controller; the belt moves
// along X by the encoder difference over the resolution.
AccuracyResult accuracy(double ratio, const std::array<double, 3>& converted, int64_t photoEncoder,
                        const std::array<double, 3>& taught, int64_t teachEncoder);

// Belt travel from `fromEncoder` to `toEncoder` at the given resolution; nothing when the
// resolution is 0 or not finite.
std::optional<double> beltTravel(int64_t toEncoder, int64_t fromEncoder, double ratio);

// X distance from (xc, yc) to the line through the tilted boundary's points 3 and 4, taken at
// the current Y; nothing when that line runs along X (no crossing at the current Y).
std::optional<double> tiltedPickOffset(double xc, double yc, double x3, double y3, double x4,
                                       double y4);

// True when every value of `next` lies within 0.0001 of `stored`.
bool matrixUnchanged(const std::array<double, 9>& stored, const std::array<double, 9>& next);

} // namespace BeltCalibration
} // namespace FollowCraft
