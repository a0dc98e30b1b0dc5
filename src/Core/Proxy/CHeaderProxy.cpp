/*
 * Passes the controller's warm-up state on to the header in QML as a visibility flag and a speed
 * text, and publishes a second object for the footer that carries no data of its own.
 */
#include "CHeaderProxy.h"
#include "PendaraTr.h"

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IRobotControllerEvents.h>

#include <QQmlContext>
#include <QQmlEngine>

CHeaderProxy::CHeaderProxy(QObject *parent)
    : GProxyBase(parent)
{
    m_title = pendaraTr("顶部");
    engine()->rootContext()->setContextProperty(QStringLiteral("m_header"), this);

    // Emitted on the controller's thread; the record is queued by value.
    qRegisterMetaType<TarvixBusiness::_WarmUpMachineInfo_>("TarvixBusiness::_WarmUpMachineInfo_");
    m_events = TarvixBusiness::business<TarvixBusiness::IRobotControllerEvents>(
        g_pContext->GetController(), TarvixBusiness::Service_ControllerEvents);
    // Without the service nothing is connected, and this class does not emit sigWarmMachineInfo.
    if (m_events)
        connect(m_events, &TarvixBusiness::IRobotControllerEvents::warmUpMachineInfoChanged, this,
                &CHeaderProxy::onWarmUpMachineChanged);
}

CHeaderProxy::~CHeaderProxy()
{
    m_events = nullptr;
}

void CHeaderProxy::onWarmUpMachineChanged(TarvixBusiness::WarmUpMachineInfo warmInfo)
{
    // State 1 shows the speed, so a speed of 30 goes out as true and "30"; another state hides it
    // with an empty text.
    if (warmInfo.state == 1)
        emit sigWarmMachineInfo(true, QString::number(warmInfo.speed));
    else
        emit sigWarmMachineInfo(false, QString());
}

CBottomProxy::CBottomProxy(QObject *parent)
    : GProxyBase(parent)
{
    engine()->rootContext()->setContextProperty(QStringLiteral("m_bottom"), this);
}

CBottomProxy::~CBottomProxy() = default;
