#pragma once

// Carries robot points taught after the belt moved back to where the belt stood when the
// camera took its points: along X on a line belt, round the disc's centre on a disc belt,
// where the controller turns the points (bulk command 1557).  The travelled distance is the
// encoder difference over the resolution; a travel against the belt direction is refused.

#include "TeachPointState.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>

namespace FollowCraft {

class CFollowFunc;

class TeachPointOffset
{
public:
    // What the page object relays to QML.
    struct Notify {
        std::function<void(bool)> offsetChanged;                            // the new flag
        std::function<void(const QString&, const QString&)> offsetValue;    // distance, unit
    };

    TeachPointOffset(CFollowFunc& store, TeachPointState& teach, Notify notify);

    // The teach-point page's choice: with `offset` the points are carried back from the teach
    // belt position `beltPosition`; the answer holds "robotPoints" (nine [X, Y] texts) when
    // there are points to show, the taught ones without `offset`.
    QVariant setOffset(bool offset, double beltPosition);
    // Computes the offset robot points into the working copies and `out["robotPoints"]`;
    // false (the flag cleared, the reason said) when they cannot be computed.
    bool offsetRbtPoints(QVariantMap& out);
    // Carries one point back by `distance` (mm on a line belt, degrees on a disc belt):
    // false, `out` untouched and the reason said, when that cannot be done.
    bool offsetPoint(double distance, int16_t beltType, int16_t wobjNumber, const PointXY& in,
                     PointXY& out);

    // The 360-byte block of command 1557 and its answer.
    using Block = std::array<uint32_t, 90>;
    static Block request(int32_t beltType, double angle, int count,
                         const std::array<double, 6>& userFrame, const PointXY* points);
    static std::array<PointXY, 9> results(const Block& block);
    static QVariantList pointTexts(const std::array<PointXY, 9>& points);

private:
    bool refuse();
    // Turns `count` points about the disc centre by `angle` degrees through the controller.
    bool turnOnDisc(double angle, int16_t wobjNumber, int count, const PointXY* in, PointXY* out,
                    int messageFlags);

    CFollowFunc& m_store;
    TeachPointState& m_teach;
    Notify m_notify;
};

} // namespace FollowCraft
