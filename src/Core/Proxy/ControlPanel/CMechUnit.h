#pragma once

// The mechanical-unit page's proxy, "_mechUnit": the configured units and the active one,
// jog coordinate system, tool, work object and load, the lock and brake switches, back to
// zero, align, and the independent-axis table and reset.
//
// Back to zero and align are hold-to-run, pressed and released through the program's line
// of hold-to-run commands (HoldToRunLine): what a press sent is stopped, whatever the
// controller answered, by the page's release or, failing that, when the application loses
// focus, the link is lost or the proxy goes.

#include "PanelValues.h"

#include <GProxyBase.h>

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <string>

namespace TarvixBusiness {
class IController;
class IControlService;
class ICoordinateService;
class IIndAxisService;
class IJogService;
class ILoadService;
class IMechUnitService;
class IMonitor;
class ITool;
class IWobj;
class IZeroPointService;
struct IndAxisConfig;
struct IndAxisData;
}

class HoldToRunLine;

class CMechUnit : public GProxyBase
{
    Q_OBJECT

public:
    explicit CMechUnit(QObject *parent = nullptr);
    ~CMechUnit() override;

    QString qmlFile() const { return m_qml; }
    QString iconFile() const { return m_icon; }

    Q_INVOKABLE void refreshMechUnitUI();
    Q_INVOKABLE QVariantList getMechUnitDatas();
    Q_INVOKABLE int getActiveMechUnitIndex();
    Q_INVOKABLE bool setActiveMechUnit(QString name);
    Q_INVOKABLE bool setCoord(int index);
    Q_INVOKABLE bool setToolId(int id);
    Q_INVOKABLE bool setWobjId(int id);
    Q_INVOKABLE bool setLoadId(int id);
    Q_INVOKABLE bool startBackZero();
    Q_INVOKABLE bool stopBackZero();
    Q_INVOKABLE bool getSingAreaHandleVisible();
    Q_INVOKABLE bool getSingAreaHandleStatus();
    Q_INVOKABLE bool setSingAreaHandleStatus(bool status);
    Q_INVOKABLE bool getMechLockStatus();
    Q_INVOKABLE bool setMechLockStatus(bool status);
    Q_INVOKABLE bool getDynamicBrakeVisible();
    Q_INVOKABLE bool getDynamicBrakeStatus();
    Q_INVOKABLE bool setDynamicBrakeStatus(bool status);
    Q_INVOKABLE bool getCooperateVisible();
    Q_INVOKABLE bool getCooperateStatus();
    Q_INVOKABLE bool setCooperateStatus(bool status);
    Q_INVOKABLE bool getAlignVisible();
    Q_INVOKABLE int getToolId();
    Q_INVOKABLE QStringList getAlignCoordDatas();
    Q_INVOKABLE bool startAlign(int coord);
    Q_INVOKABLE bool endAlign();
    Q_INVOKABLE bool refreshIndAxleDatas();
    Q_INVOKABLE QVariantList getIndAxleDatas();
    Q_INVOKABLE void executeIndAxleReset(QVariantList resetTypes);

    // Whether a back-to-zero or align press still waits for its release.
    bool isBackZeroHeld() const;
    bool isAlignHeld() const;
    int pendingStopCount() const;

signals:
    void mechUnitChanged();
    void mechLockStatusChanged(bool status);
    void singAreaHandleChanged(bool visible);
    void dynamicBrakeStatusChanged(bool status);
    void cooperateChanged(bool visible);
    void sigResetCombox();

private:
    void mechUnitChangedSlot(bool);
    void cooperateChangedSlot(std::string text);
    void rebuildUnitList();
    void stopHeldMoves();
    template <typename Service, typename Call>
    bool waitOn(Service *service, Call call);

    QString m_qml;
    QString m_icon;
    QVariantList m_units;
    int m_activeIndex = 0;
    bool m_bodyActive = true;
    bool m_brakeOffered = false;
    bool m_cooperateOffered = false;
    bool m_alignOffered = false;
    uint8_t m_indAxisActive[14] = {};
    int m_indAxisJoints[7] = {};
    int m_indAxisCount = 0;
    std::unique_ptr<TarvixBusiness::IndAxisConfig> m_indAxisConfig;
    std::unique_ptr<TarvixBusiness::IndAxisData> m_indAxisData;
    int m_backZeroPress = 0;   // the presses on the line
    int m_alignPress = 0;
    HoldToRunLine *m_line = nullptr;

    TarvixBusiness::IController *m_controller = nullptr;
    TarvixBusiness::IJogService *m_jog = nullptr;
    TarvixBusiness::IMechUnitService *m_mechUnitService = nullptr;
    TarvixBusiness::IIndAxisService *m_indAxis = nullptr;
    TarvixBusiness::ICoordinateService *m_coordinate = nullptr;
    TarvixBusiness::ITool *m_tool = nullptr;
    TarvixBusiness::IWobj *m_wobj = nullptr;
    TarvixBusiness::ILoadService *m_load = nullptr;
    TarvixBusiness::IControlService *m_control = nullptr;
    TarvixBusiness::IMonitor *m_monitor = nullptr;
    TarvixBusiness::IZeroPointService *m_zeroPoint = nullptr;
};
