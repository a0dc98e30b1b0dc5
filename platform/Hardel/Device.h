#pragma once

// The pendant device: key switch, hardware keys and wheel.  Its signals are emitted on the
// device thread and are meant to be connected by signature.  Operating-system commands go
// through osSystem, which answers the few commands the pendant knows and never hands
// anything to a shell.

#include <QObject>

#include <atomic>
#include <memory>
#include <string>

class QThread;

namespace Hardel {

enum KeySwitchMode : int {
    KeySwitch_None = 0,
    KeySwitch_ManualLow = 1,
    KeySwitch_ManualHigh = 2,
    KeySwitch_Auto = 3,
};

class DeviceWorker;

class Device : public QObject
{
    Q_OBJECT
public:
    ~Device() override;

    // The one device object of the process; empty when the pendant has no device.
    static std::shared_ptr<Device> getInstance();

    // Starts the thread that watches the keys and the wheel.  A second call does nothing.
    void createDeviceThread();
    bool isDeviceThreadRunning() const;

    bool isInitFinished() const;
    void setInitFinished();

    KeySwitchMode getKswMode() const;

    // Pendant commands: "sync", "reboot"; with output: "getenv bsp_ver".  0 = success.
    static int osSystem(const std::string& command);
    static int osSystem(const std::string& command, std::string& output);

    // Stops the device thread; run at process exit.
    void stopDeviceThreadAtExit();

signals:
    void pressRunMode(int mode);
    void keyMechUnit();
    void completeCalibrateSignal();
    void wheelEvent(int delta);

private:
    Device();
    friend class DeviceWorker;

    QThread* m_thread = nullptr;
    DeviceWorker* m_worker = nullptr;
    std::atomic<bool> m_initFinished{false};
    std::atomic<bool> m_threadEnded{false};
};

} // namespace Hardel

using Hardel::Device;
