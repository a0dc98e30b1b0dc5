#pragma once

// Root object of the conveyor-tracking plug-in, published to QML as "_follow".  It owns the
// plug-in's one belt parameter store, created before anything that uses it.

#include "CPluginBase2.h"
#include "Data/CalibrationSession.h"
#include "Data/TeachPointOffset.h"

#include <memory>

namespace FollowCraft {

class CFollowFunc;
class CFollowCondition;
class OneToMoreControl;
class VisionLink;
class ConnectMonitors;

class CFollowCraft : public CPluginBase2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "TP.CFollowCraft")
    Q_INTERFACES(IPlugin)

public:
    explicit CFollowCraft(QObject *parent = nullptr);
    ~CFollowCraft() override;

    bool PluginInit() override;
    QString pluginName() const override { return QStringLiteral("FollowCraft"); }
    QString getQml() const override;
    QString getArea() override { return QStringLiteral("SettingArea"); }

    CFollowFunc *store() const { return m_store.get(); }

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
    void sigEncoderResValue(const QVariant &value);
    void sigchangeEncoderDirection(bool forward);
    void sigEncoderVerValue(const QVariant &resolution, const QVariant &error, const QVariant &deviation);

    // Calibration positions and teach-point offsets
    void sigOffsetChanged(bool offset);
    void sigOffsetValue(const QString &value, const QString &unit);
    // Vision link and one-to-many control
    void sigMasterConnectInfoChanged();
    void sigSlaveConnnectInfoChanged();

private:
    QString m_qml;
    std::unique_ptr<CFollowFunc> m_store;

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
