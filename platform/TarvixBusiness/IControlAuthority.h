/*
 * Abstract interface through which callers switch and read the control authority, with a signal
 * that tells connected receivers of a change.
 */
#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 2: who controls the robot.
class IControlAuthority : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IControlAuthority() override = default;

    virtual int setAuthority(int16_t authority, int speed) = 0;   // 0 = switched
    virtual int16_t currentAuthority() = 0;
    virtual int remoteDefaultSpeed(int* out) = 0;                 // 0 = filled
    virtual int stopFlag(uint8_t* out) = 0;

signals:
    // The argument type is written with its namespace because string-based connects match it by
    // text.
    void sigICtrlAuthorityChanged(TarvixBusiness::CtrlAuthority authority);
};

} // namespace TarvixBusiness
