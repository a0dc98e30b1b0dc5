/*
 * Publishes the controller's device state, connection state and alarm reset to QML as "_state".
 * The constructor fetches three services from the controller, and each method tests the pointers
 * it uses, so without a controller the proxy still loads and answers with defaults. State changes
 * are relayed straight from the monitor, while connection changes are first reduced to a bool. The
 * version check takes another path: it sits in the connection's callback list, from the
 * constructor until the destructor takes it out.
 */
#include "CStateProxy.h"
#include "PendaraTr.h"

#include <LogHelper.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/StatusChecks.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

CStateProxy::CStateProxy(QObject *parent)
    : GProxyBase(parent)
{
    m_title = pendaraTr("设备状态");
    m_titleName = m_title;
    m_qmlPath = QStringLiteral("qrc:/Qml/Status.qml");

    if (TarvixBusiness::IController *controller = g_pContext->GetController()) {
        m_monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(controller, TarvixBusiness::Service_Monitor);
        m_control = TarvixBusiness::business<TarvixBusiness::IControlService>(controller,
                                                                               TarvixBusiness::Service_Control);
        m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(controller,
                                                                             TarvixBusiness::Service_Connection);
        if (m_monitor)
            connect(m_monitor, &TarvixBusiness::IMonitor::sigDeviceStateChanged, this, &CStateProxy::sigStateChanged);
    }

    engine()->rootContext()->setContextProperty(QStringLiteral("_state"), this);

    if (m_connection) {
        connect(m_connection, &TarvixBusiness::IConnection::connectionStatusChanged, this,
                [this](TarvixBusiness::ControllerConnectionStatus status) { onConnectionChanged(int(status)); });
        registerVersionCheck();
    }
}

CStateProxy::~CStateProxy()
{
    // The library calls its list from its own thread for as long as the connection lives,
    // which may be longer than this proxy. Taking the entry out waits for a call in progress
    // (the library holds the list's lock while it calls).
    if (m_connection)
        m_connection->removeCallbacksOf(this);
    m_monitor = nullptr;
    m_control = nullptr;
    m_connection = nullptr;
}

void CStateProxy::registerVersionCheck()
{
    // The library holds this same lock while it walks the list, so the search and the insertion
    // must both happen under it.
    std::lock_guard<std::mutex> lock(m_connection->callbackMutex());
    TarvixBusiness::CallbackList &list = m_connection->callbackList();
    // One entry per proxy: a second registration leaves the list as it is.
    for (const auto &entry : list)
        if (entry && entry->isReceiver(this))
            return;
    list.push_back(std::make_unique<TarvixBusiness::slotimpl<CStateProxy, int>>(this, &CStateProxy::checkVersion, 0));
}

// Run by the library through the callback list, so not on the GUI thread; the int it is handed is
// ignored.
void CStateProxy::checkVersion(int)
{
    if (!m_monitor || !m_connection)
        return;
    std::vector<std::string> versions;
    // Exactly eight versions are required, which also keeps index 4 below in range; a failed read
    // or another count ends the check silently.
    if (m_monitor->versionList(versions) != 0 || versions.size() != 8)
        return;
    // Compared as plain text: "2.1" against "2.1.0" counts as a difference and raises the signal.
    if (versions.at(4) != m_monitor->pendantVersion())
        emit sigGoToVersionPage();
}

void CStateProxy::onConnectionChanged(int status)
{
    writeLog<spdlog::level::trace>("CStateProxy::onConnectionChanged, start");
    emit sigConnectStsChanged(status == TarvixBusiness::ConnStatus_Connected);
    writeLog<spdlog::level::trace>("CStateProxy::onConnectionChanged, end");
}

int CStateProxy::getState()
{
    // -1 stands for no monitor.
    return m_monitor ? m_monitor->deviceState() : -1;
}

bool CStateProxy::getConnectStatus()
{
    return m_connection && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected;
}

void CStateProxy::clearAlarm()
{
    if (!m_control || !m_connection)
        return;
    if (!m_connection->isOnline())
        return;
    if (!TarvixBusiness::StatusChecks::getInstance().check(0x90, true))
        return;
    // A non-zero result is only logged; the timer below is started all the same, so resetAlarm(0)
    // still follows.
    if (m_control->resetAlarm(1) != 0)
        writeLog<spdlog::level::err>(pendaraTr("Clear alarm failed"));
    // The controller wants the reset signal held for a while; a timer keeps the GUI
    // thread free meanwhile instead of sleeping on it.
    QTimer::singleShot(kAlarmResetGapMs, this, [this] {
        if (m_control)
            m_control->resetAlarm(0);
    });
}

QString CStateProxy::getPageFullNamePath(QString pageName)
{
    IZondrel *registry = context();
    return registry ? registry->getPath(pageName) : QString();
}
