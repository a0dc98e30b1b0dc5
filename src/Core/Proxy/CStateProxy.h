#pragma once

// The state lamp's proxy, published to QML as "_state": the controller's device state, the
// connection state, clearing the alarm, a page's full menu path, and the version check that
// the controller library runs after each connection.

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QString>

namespace TarvixBusiness {
class IConnection;
class IControlService;
class IMonitor;
}

class CStateProxy : public GProxyBase, public CPluginBase<CStateProxy>
{
    Q_OBJECT

public:
    // Between the two alarm-reset calls.
    static constexpr int kAlarmResetGapMs = 300;

    explicit CStateProxy(QObject *parent = nullptr);
    ~CStateProxy() override;

    QString getQml() const override { return m_qmlPath; }

    // Called by the controller library through the connection's callback list, on its thread.
    void checkVersion(int);

signals:
    void sigStateChanged(int state);
    void sigConnectStsChanged(bool isConnect);
    void sigGoToVersionPage();

public:
    Q_INVOKABLE int getState();
    Q_INVOKABLE void clearAlarm();
    Q_INVOKABLE bool getConnectStatus();
    Q_INVOKABLE QString getPageFullNamePath(QString pageName);

private slots:
    void onConnectionChanged(int status);

private:
    void registerVersionCheck();

    QString m_qmlPath;
    TarvixBusiness::IMonitor *m_monitor = nullptr;          // not owned
    TarvixBusiness::IControlService *m_control = nullptr;   // not owned
    TarvixBusiness::IConnection *m_connection = nullptr;    // not owned
};
