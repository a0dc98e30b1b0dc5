/*
 * Turns monitor state into signals and getters for QML. The constructor creates the two page
 * objects, collects their QML files and icons, publishes the panel and then connects the services,
 * stopping early where the controller or the monitor is absent. The mechanical-unit state is
 * cached and recomputed as a whole from the monitor's list, while the tool, work object and load
 * ids are read from the monitor on request. refreshControlPanelStatus() sends the current values
 * again for a page that missed the earlier signals.
 */
#include "CControlPanel.h"

#include "CMechUnit.h"
#include "CMotionControl.h"

#include <LogHelper.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>

#include <QQmlContext>
#include <QQmlEngine>

CControlPanel::CControlPanel(QObject *parent)
    : GProxyBase(parent)
{
    m_motion = std::make_shared<CMotionControl>(parent);
    m_mechUnit = std::make_shared<CMechUnit>(parent);
    // Files and icons are appended in pairs, so the same index in both lists means the same page;
    // keep the two appends together.
    if (m_motion) {
        m_subPageQml << m_motion->qmlFile();
        m_subPageImage << m_motion->iconFile();
    }
    if (m_mechUnit) {
        m_subPageQml << m_mechUnit->qmlFile();
        m_subPageImage << m_mechUnit->iconFile();
    }
    // Published before the services are looked up, so QML finds the panel even without a
    // controller.
    engine()->rootContext()->setContextProperty(QStringLiteral("_controlPanel"), this);

    m_controller = g_pContext->GetController();
    if (!m_controller)
        return;
    m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(m_controller,
                                                                         TarvixBusiness::Service_Connection);
    if (m_connection) {
        // Registration lets a queued connection carry this enum when the signal comes from another
        // thread.
        qRegisterMetaType<TarvixBusiness::ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus");
        connect(m_connection, &TarvixBusiness::IConnection::connectionStatusChanged, this,
                &CControlPanel::connectionStatusChangedSlot);
    }
    m_monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(m_controller, TarvixBusiness::Service_Monitor);
    if (!m_monitor)
        return;
    panel::registerPanelTypes();
    qRegisterMetaType<TarvixBusiness::CoordType>("TarvixBusiness::CoordType");
    using M = TarvixBusiness::IMonitor;
    connect(m_monitor, &M::speedChanged, this, &CControlPanel::speedChangedSlot);
    connect(m_monitor, &M::mechUnitStatusChanged, this, &CControlPanel::mechUnitChangedSlot);
    connect(m_monitor, &M::currentCoordTypeChanged, this, &CControlPanel::coordTypeChangedSlot);
    // The three id signals share one slot that ignores the number; QML fetches the ids through the
    // getters.
    connect(m_monitor, &M::toolIdChanged, this, &CControlPanel::toolWobjLoadIdChangedSlot);
    connect(m_monitor, &M::wobjIdChanged, this, &CControlPanel::toolWobjLoadIdChangedSlot);
    connect(m_monitor, &M::loadIdChanged, this, &CControlPanel::toolWobjLoadIdChangedSlot);
}

CControlPanel::~CControlPanel()
{
    m_controller = nullptr;
    m_connection = nullptr;
    m_monitor = nullptr;
    m_mechUnit.reset();
    m_motion.reset();
}

QStringList CControlPanel::getSubPageQml() { return m_subPageQml; }
QStringList CControlPanel::getSubPageImage() { return m_subPageImage; }

void CControlPanel::refreshControlPanelStatus()
{
    emit pluginNumChanged(0);
    // Without a monitor the page gets speed 1 and coordinate index 0, and the unit state is reset
    // without a signal.
    if (!m_monitor) {
        emit speedChanged(1);
        emit coordChanged(0);
        mechUnitChangedSlot(false);
        return;
    }
    mechUnitChangedSlot(false);
    // Keeps the low 16 bits: 0x10032 becomes 0x32, which is 50. A result of 0 is sent as 1.
    const int16u speed = int16u(m_monitor->jogSpeed() & 0xFFFF);
    emit speedChanged(speed == 0 ? 1 : speed);
    emit coordChanged(panel::coordIndexOf(m_monitor->jogCoordinate()));
}

bool CControlPanel::configMechUnit() { return m_configMechUnit; }
bool CControlPanel::activeBody() { return m_activeBody; }
bool CControlPanel::activeExternalShaft() { return m_activeExternalShaft; }
int CControlPanel::currentActiveExternalShaftIndex() { return m_activeExternalIndex; }

// The three id getters keep the low 16 bits and give 0 when there is no monitor.
int CControlPanel::getCurrentToolId() { return m_monitor ? (m_monitor->currentToolId() & 0xFFFF) : 0; }
int CControlPanel::getCurrentWobjId() { return m_monitor ? (m_monitor->currentWobjId() & 0xFFFF) : 0; }
int CControlPanel::getCurrentLoadId() { return m_monitor ? (m_monitor->currentLoadId() & 0xFFFF) : 0; }

void CControlPanel::setVisible()
{
    emit visibleChanged();
}

void CControlPanel::connectionStatusChangedSlot(TarvixBusiness::ControllerConnectionStatus status)
{
    writeLog<spdlog::level::trace>("CControlPanel::connectionStatusChangedSlot, start");
    // Only the active flags are dropped here; the configured flag and the index are recomputed by
    // mechUnitChangedSlot().
    if (status == TarvixBusiness::ConnStatus_NotConnected) {
        m_activeBody = false;
        m_activeExternalShaft = false;
        emit mechUnitStatusChanged();
    }
    writeLog<spdlog::level::trace>("CControlPanel::connectionStatusChangedSlot, end");
}

// Rebuilds the unit state from the list and ignores its argument, so refreshControlPanelStatus()
// can call it directly with any value.
void CControlPanel::mechUnitChangedSlot(bool)
{
    writeLog<spdlog::level::trace>("CControlPanel::mechUnitChangedSlot, start");
    // Resetting first keeps values of an earlier list from surviving when the new one is empty or
    // has no active external unit.
    m_configMechUnit = false;
    m_activeBody = false;
    m_activeExternalShaft = false;
    m_activeExternalIndex = -1;
    if (!m_monitor) {
        writeLog<spdlog::level::trace>("CControlPanel::mechUnitChangedSlot, end1");
        return;
    }
    // A copy: the list is the controller's and may change under a later call.
    const std::vector<TarvixBusiness::MechUnitRecord> units = m_monitor->mechUnitList();
    // Later units override earlier ones. For a unit of type 0 followed by an active unit of
    // another type, the first sets the body active, then the second clears that, marks the
    // external shaft active and stores index 1.
    for (std::size_t i = 0; i < units.size(); ++i) {
        const TarvixBusiness::MechUnitRecord &unit = units[i];
        if (unit.type == 0) {
            m_activeBody = true;
            m_activeExternalShaft = false;
        } else {
            // A unit of another type counts as configured even while it is not active.
            m_configMechUnit = true;
            if (unit.active == 1) {
                m_activeBody = false;
                m_activeExternalShaft = true;
                // The index is the position in the whole list, counting units of type 0 too.
                m_activeExternalIndex = int(i);
            }
        }
    }
    emit mechUnitStatusChanged();
    writeLog<spdlog::level::trace>("CControlPanel::mechUnitChangedSlot, end2");
}

void CControlPanel::speedChangedSlot(unsigned short speed)
{
    emit speedChanged(speed);
}

void CControlPanel::coordTypeChangedSlot(TarvixBusiness::CoordType type)
{
    // Uses the same mapping as refreshControlPanelStatus(), so both paths give QML the same index.
    emit coordChanged(panel::coordIndexOf(type));
}

void CControlPanel::toolWobjLoadIdChangedSlot(unsigned short)
{
    emit toolWobjLoadIdChanged();
}
