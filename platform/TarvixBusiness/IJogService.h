#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 10: jogging, hold-to-run moves and their settings.  Hold-to-run operations are
// called on press and again on release; a move never outlives its release.
class IJogService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IJogService() override = default;

    virtual int movingState(int* out) = 0;              // 0 = filled; 1 while moving
    virtual bool canChangeSpeed() = 0;
    virtual bool setJogSpeed(uint16_t speed, int flag) = 0;
    virtual bool setJogMode(uint8_t mode) = 0;
    virtual int stepSizes(double out[3]) = 0;           // joint, position, orientation
    virtual bool setStepSizes(double joint, double pos, double orient) = 0;
    virtual bool alignStart(int32_t target) = 0;
    virtual bool alignEnd(int value) = 0;
    virtual bool backToZeroStart() = 0;
    virtual bool backToZeroStop() = 0;
    virtual bool jog(int axis, int dir, bool pressed) = 0;   // axis 1..6, dir 0 +, 1 -
    virtual bool singularAreaHandling() = 0;
    virtual bool setSingularAreaHandling(uint8_t on) = 0;
    virtual bool moveJToPoint(RobotPosition target, int tool, int wobj) = 0;
    virtual bool moveLToPoint(RobotPosition target, int tool, int wobj) = 0;
    virtual bool jumpToPoint(RobotPosition target, int tool, int wobj,
                             double lh, double mh, double rh) = 0;
    virtual bool jumpLToPoint(RobotPosition target, int tool, int wobj,
                              double lh, double mh, double rh) = 0;
    virtual bool moveAbsJToPoint(JointPosition target) = 0;
    virtual int stopMotion(int value) = 0;
};

} // namespace TarvixBusiness
