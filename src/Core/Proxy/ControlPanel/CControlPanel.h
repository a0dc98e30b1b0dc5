/*
 * Ties cached unit flags, the monitor's services and two page objects together for QML. Private
 * handlers update the flags or pass values on, signals tell QML that something changed, and the
 * invokable getters return the current state. The service pointers are looked up once in the
 * constructor and may stay null.
 */
#pragma once

// The control panel's proxy, "_controlPanel": owns the motion and mechanical-unit pages'
// proxies, names their QML files and icons, and relays the monitor state the header shows
// (speed, coordinate system, tool, work object, load, active mechanical unit).

#include "PanelValues.h"

#include <GProxyBase.h>

#include <QStringList>

#include <memory>

class CMechUnit;
class CMotionControl;

namespace TarvixBusiness {
class IConnection;
class IController;
class IMonitor;
}

class CControlPanel : public GProxyBase
{
    Q_OBJECT

public:
    explicit CControlPanel(QObject *parent = nullptr);
    ~CControlPanel() override;

    // Both accessors return plain pointers that the panel keeps alive; do not hold them beyond its
    // lifetime.
    CMotionControl *motionControl() const { return m_motion.get(); }
    CMechUnit *mechUnit() const { return m_mechUnit.get(); }

    Q_INVOKABLE QStringList getSubPageQml();
    Q_INVOKABLE QStringList getSubPageImage();
    Q_INVOKABLE void refreshControlPanelStatus();
    Q_INVOKABLE bool configMechUnit();
    Q_INVOKABLE bool activeBody();
    Q_INVOKABLE bool activeExternalShaft();
    Q_INVOKABLE int currentActiveExternalShaftIndex();
    Q_INVOKABLE int getCurrentToolId();
    Q_INVOKABLE int getCurrentWobjId();
    Q_INVOKABLE int getCurrentLoadId();
    Q_INVOKABLE void setVisible();

signals:
    void pluginNumChanged(int num);
    void speedChanged(int16u speed);
    void mechUnitStatusChanged();
    void coordChanged(int coordIndex);
    void visibleChanged();
    // Carries no id, so the receiver has to call the three id getters.
    void toolWobjLoadIdChanged();

private:
    void connectionStatusChangedSlot(TarvixBusiness::ControllerConnectionStatus status);
    void mechUnitChangedSlot(bool);
    void speedChangedSlot(unsigned short speed);
    void coordTypeChangedSlot(TarvixBusiness::CoordType type);
    void toolWobjLoadIdChangedSlot(unsigned short);

    TarvixBusiness::IController *m_controller = nullptr;
    TarvixBusiness::IConnection *m_connection = nullptr;
    TarvixBusiness::IMonitor *m_monitor = nullptr;
    // Parallel lists: the same index names one page's file and icon.
    QStringList m_subPageQml;
    QStringList m_subPageImage;
    std::shared_ptr<CMotionControl> m_motion;
    std::shared_ptr<CMechUnit> m_mechUnit;
    bool m_configMechUnit = false;
    bool m_activeBody = false;
    bool m_activeExternalShaft = false;
    // Position in the monitor's unit list; -1 when the last evaluation found no active external
    // unit.
    int m_activeExternalIndex = -1;
};
