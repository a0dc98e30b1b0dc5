#pragma once

// Root object of the conveyor-tracking plug-in, published to QML as "_follow".  It owns the
// plug-in's one belt parameter store, created before anything that uses it, relays the
// controller events that change the operator's rights, and carries the page's QML interface:
// the selected belt's properties, the parameter groups read and written one at a time, and
// the rights gate every action that changes the controller goes through.

#include "CPluginBase2.h"
#include "Data/CalibrationSession.h"
#include "Data/OneToMoreControl.h"
#include "Data/TeachPointOffset.h"

#include "Data/FollowCoorCfg.h"

#include <QVariant>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <memory>

namespace FollowCraft {

class CFollowFunc;
class CFollowCondition;
class VisionLink;
class ConnectMonitors;

class CFollowCraft : public CPluginBase2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "TP.CFollowCraft")
    Q_INTERFACES(IPlugin)

    Q_PROPERTY(QVariant basicParam READ basicParam NOTIFY sigBasicChanged)
    Q_PROPERTY(int beltIndex READ beltIndex WRITE setBeltIndex NOTIFY sigBeltIndexChanged)
    Q_PROPERTY(int beltType READ beltType WRITE setBeltType NOTIFY sigBeltTypeChanged)
    Q_PROPERTY(int detectType READ detectType WRITE setDetectType NOTIFY sigDetectTypeChanged)
    Q_PROPERTY(int encoderId READ encoderId WRITE setEncoderId NOTIFY sigEncoderIdChanged)
    Q_PROPERTY(int coorNum READ coorNum WRITE setCoorNum NOTIFY sigCoorNumChanged)
    Q_PROPERTY(int dataType READ dataType WRITE setDataType NOTIFY sigDataTypeChanged)
    Q_PROPERTY(bool authority READ authority NOTIFY sigAuthorityChanged)
    Q_PROPERTY(QString encoderResolution READ encoderResolution NOTIFY sigEncoderResolutionChanged)
    Q_PROPERTY(bool isSlave READ isSlave NOTIFY sigIsSlaveChanged)
    Q_PROPERTY(bool isOpenMasterSlave READ isOpenMasterSlave NOTIFY sigIsOpenMasterSlaveChanged)

public:
    // The parameter groups of getParam / setParam.
    enum ParamType {
        Param_Basic = 0, Param_OrdinaryBoundary = 1, Param_TiltBoundary = 2, Param_DiscBoundary = 3,
        Param_Camera = 4, Param_ObjHeights = 5, Param_Encoder = 6, Param_Sensor = 7,
        Param_SensorAndCamera = 8, Param_VisionPoints = 9, Param_TeachPoints = 10,
        Param_CameraLink = 11, Param_Home = 12, Param_MasterSlave = 13, Param_MasterInfo = 14,
        Param_SlaveInfo = 15,
    };
    Q_ENUM(ParamType)

    explicit CFollowCraft(QObject *parent = nullptr);
    ~CFollowCraft() override;

    bool PluginInit() override;
    QString pluginName() const override { return QStringLiteral("FollowCraft"); }
    QString getQml() const override;
    QString getArea() override { return QStringLiteral("SettingArea"); }

    CFollowFunc *store() const { return m_store.get(); }

    // --- rights ------------------------------------------------------------------------------
    // Whether the panel may change the controller at all (the step and save buttons follow it):
    // ControlRights::granted(), the controller grants the pendant control.
    bool authority() const;
    // The gate of every action that changes the controller, ControlRights::check(): controller
    // online, operator mode 3 or more, control granted, and the controller's state allowing the
    // change.  0 passes; -1 offline or no rights (message shown); -2 the controller state
    // refuses (the model library shows its own tip).
    int changeGate(const char *action) const;

    // --- the selected belt's properties -----------------------------------------------------
    QVariant basicParam() { return getParam(Param_Basic); }
    int beltIndex() const { return m_beltIndex; }
    int beltType() const { return m_beltType; }
    int detectType() const { return m_detectType; }
    int encoderId() const { return m_encoderId; }
    int coorNum() const { return m_coorNum; }
    int dataType() const { return m_dataType; }
    QString encoderResolution() const;
    bool isSlave() const { return m_isSlave; }
    bool isOpenMasterSlave() const { return m_isOpenMasterSlave; }

    // Property writers: the store's memory only; the values reach the controller when a
    // page is saved.
    Q_INVOKABLE void setBeltIndex(int index);
    Q_INVOKABLE void setBeltType(int type);
    Q_INVOKABLE void setEncoderId(int type);
    Q_INVOKABLE void setDetectType(int type);
    Q_INVOKABLE void setCoorNum(int num);
    void setDataType(int type);

    // --- belt list and parameter groups -------------------------------------------------------
    // Reads the configuration from the controller and refreshes the belt's properties: 0 or
    // the store's negative result.
    Q_INVOKABLE int loadParam();
    // Forgets what the pages changed in memory and did not save: the selected belt goes back
    // to what was last read from or saved to the controller.  The wizard calls it whenever
    // it leaves a page, so that an edit stays the page's until it is saved.
    Q_INVOKABLE void discardUnsaved();
    Q_INVOKABLE int setBeltEnable(int beltIndex, bool isEnable);
    Q_INVOKABLE int setBeltMonitor(int beltIndex, bool isMonitor);
    // The selected belt's group as a map; an invalid QVariant for an unknown type.
    Q_INVOKABLE QVariant getParam(int paramType);
    // Checks rights and values, stores and commits the group: 0 or a negative code.
    Q_INVOKABLE int setParam(int paramType, const QVariantMap &value, bool isTip = true);

    // Encoder resolution from two taught positions [x, y, z, encoder]: 0 done (or a belt kind
    // without it), -1 bad arguments, -2 positions too close, -3 turn too small.
    Q_INVOKABLE int calEncoderRatio(const QVariant &point1, const QVariant &point2);
    // Checks the stored resolution with two new positions: 0, or -1 when it cannot.
    Q_INVOKABLE int calEncoderVerification(const QVariant &point1, const QVariant &point2);

    // Calibration positions and teach-point offsets
    // Positions and counts for the calibration pages; each is empty (or invalid) when a read
    // or the calculation fails, and the reason is said.
    Q_INVOKABLE QVariantList getConveyorPos();
    Q_INVOKABLE QStringList calAccuracy(const QVariant &point1, const QVariant &point2);
    Q_INVOKABLE QStringList getPosPhoto();
    Q_INVOKABLE QStringList getPosTeach();
    Q_INVOKABLE QStringList getTeachPos();
    Q_INVOKABLE QStringList calDetectPos(const QVariant &teachPos);
    Q_INVOKABLE QStringList getCurPointXY(int idx);
    Q_INVOKABLE QVariant calibrate();
    Q_INVOKABLE QString getCurrentHeight();
    Q_INVOKABLE QString getCatchHeight(int catchIndex);
    Q_INVOKABLE QStringList getCurPos(int type);
    // The teach-point page's offset choice: a map that holds
    // "robotPoints" when there are points to show.
    Q_INVOKABLE QVariant setOffset(bool offset, double beltPosition);
    // The working copies of the teach-point page, loaded and saved with the belt record.
    TeachPointState &teachPoints();
    // Computes the offset robot points into out["robotPoints"]; false when they cannot be.
    bool offsetRbtPoints(QVariantMap &out);
    // Belt and vision monitoring
    CFollowCondition *monitor() const { return m_monitor; }
    // Vision link and one-to-many control
    Q_INVOKABLE int cameraConnect(const QVariantMap &params);
    Q_INVOKABLE int cameraDisconnect();
    Q_INVOKABLE int getCameraConnectStatus();
    Q_INVOKABLE QVariant cameraTest();
    Q_INVOKABLE int trigCamera();
    Q_INVOKABLE QVariant getVisionPoints();
    Q_INVOKABLE bool checkSetMasterSlaveValidity(bool validity);
    Q_INVOKABLE void setMasterConnectMonitor(bool monitor);
    Q_INVOKABLE void setSlaveConnectMonitor(bool monitor);
    Q_INVOKABLE void disconnectAllSlave();
    Q_INVOKABLE bool disOrConnectToMaster(bool connect);
    Q_INVOKABLE bool saveSlaveControlParam(const QString &masterIP, int partIndex);
    Q_INVOKABLE int checkWobjCoorState(int wobjNo);
    // For getParam(11..15) and setParam(11, 12): the camera link and the one-to-many setting
    // (check and apply, its three maps, the page copies).
    VisionLink &visionLink();
    OneToMoreControl &oneToMore();

signals:
    void sigBasicChanged();
    void sigchangeEncoderDirection(bool forward);
    void sigEncoderResValue(const QVariant &value);
    void sigEncoderVerValue(const QVariant &resolution, const QVariant &error, const QVariant &deviation);
    void sigBeltIndexChanged(int index);
    void sigBeltTypeChanged(int type);
    void sigDetectTypeChanged(int type);
    void sigEncoderIdChanged(int id);
    void sigCoorNumChanged(int num);
    void sigDataTypeChanged(int type);
    void sigAuthorityChanged();
    void sigEncoderResolutionChanged();
    void sigIsSlaveChanged();
    void sigIsOpenMasterSlaveChanged();
    void sigEnableMonitorChanged(const QVariantList &enables, const QVariantList &monitors);
    void sigMasterConfiguerChagned();

    // Calibration positions and teach-point offsets
    void sigOffsetChanged(bool offset);
    void sigOffsetValue(const QString &value, const QString &unit);
    // Vision link and one-to-many control
    void sigMasterConnectInfoChanged();
    void sigSlaveConnnectInfoChanged();

private:
    // The controller events after which the operator's rights are read again.
    static const char *const AuthorityEvents[4];

    // One group of setParam each, after the gate: 0 or the group's negative code.
    int setBasicParam(const QVariantMap &value);
    int setBoundaryParam(int type, const QVariantMap &value);
    int setTiltBoundaryParam(const QVariantMap &value);
    int setCameraParam(const QVariantMap &value);
    int setObjHeightParam(const QVariantMap &value);
    int setEncoderParam(const QVariantMap &value);
    int setSensorParam(const QVariantMap &value);
    int setSensorAndCameraParam(const QVariantMap &value);
    int setVisionPointParam(const QVariantMap &value);
    int setTeachPointParam(const QVariantMap &value);
    int setCameraLinkParam(const QVariantMap &value);
    int setHomeParam(const QVariantMap &value);

    QVariantMap getBasicParam() const;
    QVariantMap getBoundaryParam(int type) const;
    QVariantMap getCameraParam();
    QVariant getTeachPointParam();
    QVariantMap getHomeParam() const;
    QVariantMap getMasterSlaveParam();
    QVariantList flagList(bool monitors) const;
    // The basic properties (belt type, channel, work object, detection) from the store,
    // each announced when it changed.
    void refreshBasicProperties();

    // The saved master/slave setting changes the belt's master role (against `before`, the
    // setting as last read or saved): tell the operator.
    void masterConfigurationSaved(const OneToMoreControl::Copies &before, bool validity, int type, int count);

    QString m_qml;
    std::unique_ptr<CFollowFunc> m_store;
    int m_beltIndex = 0;
    int m_beltType = 0;
    int m_encoderId = 0;
    int m_detectType = 0;
    int m_coorNum = 0;
    int m_dataType = 0;

    // Working copies of the selected belt's detection blocks, refreshed by getParam.
    SensorPara m_sensorCopy;
    CameraBasicPara m_cameraCopy;          // TriggerDoId -1, IOHoldTime 20 as the record's

    // The properties isSlave / isOpenMasterSlave: told to the operator as soon as a home-page
    // save asks for them, before the one-to-many check (the record's setting itself is
    // OneToMoreControl's copies).
    bool m_isSlave = false;
    bool m_isOpenMasterSlave = false;

    // Calibration positions and teach-point offsets (made on first use, after the store)
    TeachPointOffset &teachOffset();
    CalibrationSession &calibration();
    std::unique_ptr<TeachPointState> m_teach;
    std::unique_ptr<TeachPointOffset> m_teachOffset;
    std::unique_ptr<CalibrationSession> m_calibration;
    // Belt and vision monitoring: the monitor ("_followMonitor"), owned, made after the store.
    CFollowCondition *m_monitor = nullptr;
    // Vision link and one-to-many control, made on first use (declared last: the
    // subscriptions end first, before anything their callbacks reach)
    std::shared_ptr<VisionLink> m_vision;
    std::shared_ptr<OneToMoreControl> m_oneToMore;
    std::shared_ptr<ConnectMonitors> m_connectMonitors;
};

} // namespace FollowCraft
