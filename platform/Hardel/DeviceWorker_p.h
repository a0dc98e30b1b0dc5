#pragma once

#include <Hardel/Device.h>
#include <Simulator/Context.h>

#include <QObject>

namespace Hardel {

// Lives on the device thread; turns the simulator's key and wheel events into the
// device's signals, emitted there.
class DeviceWorker : public QObject, public sim::DeviceListener
{
    Q_OBJECT
public:
    explicit DeviceWorker(Device* device) : m_device(device) {}

    void keySwitchTurned(int mode) override;
    void mechUnitKey() override;
    void calibrationNotice() override;
    void wheelTurned(int delta) override;
    void programKeyChanged(int key, int state) override;

private:
    Q_INVOKABLE void emitRunMode(int mode);
    Q_INVOKABLE void emitMechUnitKey();
    Q_INVOKABLE void emitCalibrationNotice();
    Q_INVOKABLE void emitWheel(int delta);
    Q_INVOKABLE void emitProgramKey(int key, int state);

    Device* m_device;
};

} // namespace Hardel
