#pragma once

#include <QObject>

#include <cstdint>

namespace TarvixBusiness {

// Service 5: enabling, emergency stop, alarm reset, device mode and the robot switches.
// State changes come back through the monitor's signals.
class IControlService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IControlService() override = default;

    virtual int setEnable(bool on) = 0;
    virtual int setEmergencyStop(bool on) = 0;
    virtual int resetAlarm(int phase) = 0;       // 1 clears, then 0
    virtual int setDeviceMode(int mode) = 0;     // 1..3
    virtual int deviceMode(int* out) = 0;        // 0 = filled
    virtual bool setMechLock(uint8_t on) = 0;
    virtual bool setDynamicBrake(uint8_t on) = 0;
    virtual bool setCooperation(uint8_t on) = 0;
    virtual int acknowledgeCooperation(int value) = 0;
    virtual int cooperationSwitchingState() = 0;  // 1 switching on, 2 switching off
};

} // namespace TarvixBusiness
