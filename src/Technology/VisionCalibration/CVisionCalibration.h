#pragma once

// Root object of the robot-camera calibration plug-in: the page's entry in the shell's page
// registry and its QML proxy, published as "_calib".  All calibration data and every
// controller exchange live in the calibration functions member; the root object turns QML
// calls into calls on it, converts values to and from QML lists and decides which calls run
// on a worker while the page waits.

#include "CPluginBase2.h"
#include "CVisionCalibrationFunc.h"

#include <QString>
#include <QVariantList>

namespace VisionCalibration {

class CVisionCalibration : public CPluginBase2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "TP.CVisionCalibration")
    Q_INTERFACES(IPlugin)

public:
    explicit CVisionCalibration(QObject *parent = nullptr);
    ~CVisionCalibration() override;

    bool PluginInit() override;
    QString pluginName() const override { return QStringLiteral("VisionCalibration"); }
    QString getQml() const override;
    QString getArea() override { return QStringLiteral("SettingArea"); }

    // --- configuration and camera link (CVisionCalibrationConfig.cpp) -------------------
    Q_INVOKABLE int readAllCalibConfig();
    // 0 and nothing done while offline; -3 (nothing sent) while memory does not hold the
    // controller's copy (getCalibCfgState -1).
    Q_INVOKABLE int writeAllCalibConfig();
    // What memory holds, for the home page: 0 the controller's copy, 1 the controller has no
    // file (the first save makes it), -1 the controller's file could not be read (nothing is
    // sent), 2 offline.
    Q_INVOKABLE int getCalibCfgState();
    // The link to the controller was lost: memory no longer counts as read.
    Q_INVOKABLE void forgetControllerFile();
    Q_INVOKABLE void setCurCoordNo(int coordNo);
    Q_INVOKABLE int getCurCoordNo() const;
    Q_INVOKABLE QVariantList getCameraInfo();
    Q_INVOKABLE int getCameraInfoParamsCount() { return 10; }
    Q_INVOKABLE void setCameraInfo(const QVariantList& infoValues);
    Q_INVOKABLE QString getCameraName();
    Q_INVOKABLE int getCameraInstallMethod();
    Q_INVOKABLE void setCameraInstallMethod(int method);
    Q_INVOKABLE QString getCameraInstallDescription(int method);
    Q_INVOKABLE int getCalibMethod();
    Q_INVOKABLE void setCalibMethod(int method);
    Q_INVOKABLE int getWobjId();
    Q_INVOKABLE void setWobjId(int wobjId);
    Q_INVOKABLE int getBasePointType();
    Q_INVOKABLE void setBasePointType(int type);
    Q_INVOKABLE QVariantList getBasePoint(int ptNo);
    Q_INVOKABLE void setBasePoint(int ptNo, const QVariantList& ptValues);
    Q_INVOKABLE bool getAutoCameraPointState();
    Q_INVOKABLE void setAutoCameraPointState(bool state);
    Q_INVOKABLE QVariantList getCameraPos(int posNo);
    Q_INVOKABLE void setCameraPos(int posNo, const QVariantList& posValues);
    Q_INVOKABLE QVariantList getRobotPos(int posNo);
    Q_INVOKABLE void setRobotPos(int posNo, const QVariantList& posValues);
    Q_INVOKABLE double getPosDistance();
    Q_INVOKABLE void setPosDistance(double distance);
    Q_INVOKABLE QVariantList getNineCameraPos();
    Q_INVOKABLE QVariantList getNineRobotPos();
    Q_INVOKABLE int getJPosParamsCount() { return kJointCount; }
    Q_INVOKABLE int getCameraPosParamsCount() { return kCameraPointSize; }
    Q_INVOKABLE int getCalibPosCount() { return kCalibPointCount; }
    Q_INVOKABLE bool isCameraConnected();
    Q_INVOKABLE int connectCamera();
    // 连接相机: the settings go to the controller's file first; a refused or failed write
    // connects nothing (said), else connectCamera().
    Q_INVOKABLE int connectCameraWithConfig();
    Q_INVOKABLE int disconnectCamera();
    Q_INVOKABLE QString testCommunication();

    // --- page frame and nine-point run (CVisionCalibrationRun.cpp) ------------------------
    static constexpr int kResultCount = 8;
    Q_INVOKABLE bool checkAuthority();
    Q_INVOKABLE int getAxisCount();
    Q_INVOKABLE QVariantList getCalibResult();
    Q_INVOKABLE int getCalibResultParamsCount() { return kResultCount; }
    Q_INVOKABLE QVariantList getCurrentJPos();
    Q_INVOKABLE void genNineRobotPos();
    Q_INVOKABLE int getCurrentCalibRobotPos(int posNo);
    Q_INVOKABLE int getCurrentCalibCameraPos(int posNo);
    // Hold-to-run: exactly six joint values, else -1 and nothing moves.
    Q_INVOKABLE int moveToJPosStart(const QVariantList &posValues);
    Q_INVOKABLE int stopMoveToPos();
    Q_INVOKABLE int runCalib();
    Q_INVOKABLE void stopCalib();
    Q_INVOKABLE int calClaibResult();

signals:
    // Progress of the calibration run; emitted from its worker.
    void sigSendCalibMsg(QString msg);

public:
    // The calibration functions (the whole calibration state).
    CVisionCalibrationFunc& calibFunc() { return m_func; }

private:
    QString m_qml;

    // --- configuration and camera link ---------------------------------------------------
    CVisionCalibrationFunc m_func;

    // --- page frame and nine-point run ----------------------------------------------------
    void stopOwnMotion();
    int m_movePress = 0;   // the move's press on the program's line of hold-to-run commands
    bool m_runActive = false;
    bool m_acquireActive = false;
};

} // namespace VisionCalibration
