#pragma once

// The header bar's proxy, published to QML as "m_header": the controller's warm-up speed.
// Everything else the bar shows comes from the proxies of the motion panels, the login,
// the log, the message bar and the state lamp.

#include <GProxyBase.h>

#include <TarvixBusiness/Types.h>

#include <QString>

namespace TarvixBusiness {
class IRobotControllerEvents;
}

class CHeaderProxy : public GProxyBase
{
    Q_OBJECT

public:
    explicit CHeaderProxy(QObject *parent = nullptr);
    ~CHeaderProxy() override;

signals:
    void sigWarmMachineInfo(bool isShow, QString speed);

private slots:
    void onWarmUpMachineChanged(TarvixBusiness::WarmUpMachineInfo warmInfo);

private:
    TarvixBusiness::IRobotControllerEvents *m_events = nullptr;  // not owned
};

// The footer's proxy, published as "m_bottom"; the layout shows no footer.
class CBottomProxy : public GProxyBase
{
    Q_OBJECT

public:
    explicit CBottomProxy(QObject *parent = nullptr);
    ~CBottomProxy() override;
};
