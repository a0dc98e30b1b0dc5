#pragma once

// The calibration pages' work behind "_follow": it takes the robot's position and the belt's
// encoder count through the belt store, runs the calculations of BeltCalibration and the
// controller's conversions (commands 1558 and 1560), and answers the texts the pages show.
// A position or count that cannot be read is said and gives no value, never a zero.

#include "TeachPointState.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace FollowCraft {

class CFollowFunc;
class TeachPointOffset;

class CalibrationSession
{
public:
    CalibrationSession(CFollowFunc& store, TeachPointState& teach, TeachPointOffset& offset);

    // [x, y, z, encoder count as a number]; empty when a read fails.
    QVariantList conveyorPosition();
    // point1 [vision X, Y, A, encoder at the photo], point2 [taught X, Y, A, encoder at the
    // teach position]: converted X, Y, A, the belt's move and the errors X, Y, A; or empty.
    QStringList accuracy(const QVariant& point1, const QVariant& point2);
    // [encoder count]; or empty.
    QStringList photoPosition();
    // [x, y, a, encoder count]; or empty.
    QStringList teachPosition();
    // [x, y, a]; or empty.  Keeps the encoder count for detectPosition.
    QStringList takeTeachPosition();
    // teachPos [X, Y, A] of the workpiece taught after a sensor trigger: where the workpiece
    // was when the sensor saw it, [x, y, a]; or empty.
    QStringList detectPosition(const QVariant& teachPos);
    // Takes robot point `index` (0..8) of the camera calibration: [x, y]; or empty.
    QStringList takeRobotPoint(int index);
    // Calibrates the camera against the robot points: {"xerr", "yerr"}, or invalid when it
    // failed or changed nothing.
    QVariant calibrate();
    // z of the current position; or empty.
    QString currentHeight();
    // The stored height of workpiece `index`; empty outside the list.
    QString catchHeight(int index);
    // Values for the boundary pages: 0 [x], 1 [x, y], 2 [X distance to the tilted lower
    // boundary], 3 [angle about the work-object origin]; empty on failure or another type.
    QStringList boundaryPosition(int type);

private:
    bool readPose(double& x, double& y, double& z, double& a, const char* failText);

    CFollowFunc& m_store;
    TeachPointState& m_teach;
    TeachPointOffset& m_offset;
};

} // namespace FollowCraft
