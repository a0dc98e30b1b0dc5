/*
 * Abstract interface that sets the jog coordinate and display format and reads the current
 * position as joints or in a frame.
 */
#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 6: jog coordinate, display format and positions.
class ICoordinateService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ICoordinateService() override = default;

    // A plain integer, unlike the typed format below, so the compiler accepts any value here.
    virtual bool setJogCoordinate(int32_t type) = 0;
    virtual bool setPositionFormat(TarvixBusiness::PosFormat format) = 0;
    virtual bool currentJointPosition(JointPosition& out) = 0;
    virtual bool currentPosition(RobotPosition& out, int frame) = 0;
};

} // namespace TarvixBusiness
