// "_follow"'s calibration positions and teach-point offsets: thin calls into the calibration
// session and the offset computation, which the page object makes on first use.

#include "CFollowCraft.h"

#include "Data/CFollowFunc.h"

namespace FollowCraft {

// Creates the shared teach-point state on the first call and hands out the same object afterwards.
// The offset, the calibration session and the teach-point parameter group all work on this one
// instance, so a change made through one is seen by the others.
TeachPointState &CFollowCraft::teachPoints()
{
    if (!m_teach)
        m_teach = std::make_unique<TeachPointState>();
    return *m_teach;
}

TeachPointOffset &CFollowCraft::teachOffset()
{
    // The callbacks capture this page object to turn the offset's notices into signals, so the
    // offset object must not outlive the page.
    if (!m_teachOffset) {
        TeachPointOffset::Notify notify;
        notify.offsetChanged = [this](bool on) { emit sigOffsetChanged(on); };
        notify.offsetValue = [this](const QString &value, const QString &unit) {
            emit sigOffsetValue(value, unit);
        };
        // Dereferences m_store, so the store must exist before the first call.
        m_teachOffset = std::make_unique<TeachPointOffset>(*m_store, teachPoints(), std::move(notify));
    }
    return *m_teachOffset;
}

CalibrationSession &CFollowCraft::calibration()
{
    // The first call also brings the teach-point state and the offset into being, because the
    // session is built on references to both.
    if (!m_calibration)
        m_calibration = std::make_unique<CalibrationSession>(*m_store, teachPoints(), teachOffset());
    return *m_calibration;
}

QVariantList CFollowCraft::getConveyorPos() { return calibration().conveyorPosition(); }

QStringList CFollowCraft::calAccuracy(const QVariant &point1, const QVariant &point2)
{
    return calibration().accuracy(point1, point2);
}

QStringList CFollowCraft::getPosPhoto() { return calibration().photoPosition(); }
QStringList CFollowCraft::getPosTeach() { return calibration().teachPosition(); }
QStringList CFollowCraft::getTeachPos() { return calibration().takeTeachPosition(); }
QStringList CFollowCraft::calDetectPos(const QVariant &teachPos) { return calibration().detectPosition(teachPos); }
QStringList CFollowCraft::getCurPointXY(int idx) { return calibration().takeRobotPoint(idx); }
QVariant CFollowCraft::calibrate() { return calibration().calibrate(); }
QString CFollowCraft::getCurrentHeight() { return calibration().currentHeight(); }
QString CFollowCraft::getCatchHeight(int catchIndex) { return calibration().catchHeight(catchIndex); }
QStringList CFollowCraft::getCurPos(int type) { return calibration().boundaryPosition(type); }

QVariant CFollowCraft::setOffset(bool offset, double beltPosition)
{
    return teachOffset().setOffset(offset, beltPosition);
}

// Also used by getTeachPointParam, which fills its rows from this map while the offset is applied.
bool CFollowCraft::offsetRbtPoints(QVariantMap &out) { return teachOffset().offsetRbtPoints(out); }

} // namespace FollowCraft
