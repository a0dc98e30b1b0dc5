#pragma once

// The control-authority dialog's proxy, "_authority": reads and sets who controls the
// controller, reads the remote start speed and the device mode, tells whether the robot
// runs, and stops a running program and waits until the robot stands still.

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <TarvixBusiness/Types.h>

namespace TarvixBusiness {
class IControlAuthority;
class IControlService;
class IDebuger;
class IJogService;
class IMonitor;
}

class CtrlAuthorityProxy : public GProxyBase, public CPluginBase<CtrlAuthorityProxy>
{
    Q_OBJECT

public:
    explicit CtrlAuthorityProxy(QObject *parent = nullptr);
    ~CtrlAuthorityProxy() override;

    QString getQml() const override { return m_qmlPath; }

    Q_INVOKABLE int setCtrlAuthority(int authority, int speed);
    Q_INVOKABLE int setCtrlAuthority(int authority);
    Q_INVOKABLE int getCtrlAuthority();
    Q_INVOKABLE int getRmtDefaultSpeed();
    Q_INVOKABLE int getDeviceMode();
    Q_INVOKABLE bool isRunning();
    Q_INVOKABLE int stopRunningAndWait();

    // How long stopRunningAndWait waits for the robot to stand, and how often it asks.
    void setStopWaitLimits(int limitMs, int pollMs);

signals:
    void sigCtrlAuthorityChanged(int authority);
    void sigRunModeChanged(int mode);

private:
    QString m_qmlPath;
    TarvixBusiness::IControlAuthority *m_authority = nullptr;
    TarvixBusiness::IControlService *m_control = nullptr;
    TarvixBusiness::IMonitor *m_monitor = nullptr;
    TarvixBusiness::IDebuger *m_debugger = nullptr;
    TarvixBusiness::IJogService *m_jog = nullptr;
    int m_stopLimitMs = 60000;
    int m_stopPollMs = 100;
};
