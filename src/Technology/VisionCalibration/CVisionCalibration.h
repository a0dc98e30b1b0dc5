#pragma once

// Root object of the robot-camera calibration plug-in, published to QML as "_calib". The
// calibration pages come with their own work; this is the plug-in's identity and menu entry.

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

    QString pluginName() const override { return QStringLiteral("VisionCalibration"); }
    QString getQml() const override;
    QString getArea() override { return QStringLiteral("SettingArea"); }

    // --- configuration and camera link (CVisionCalibrationConfig.cpp) -------------------
    Q_INVOKABLE int readAllCalibConfig();
    Q_INVOKABLE int writeAllCalibConfig();
    Q_INVOKABLE void setCurCoordNo(int coordNo);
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
    Q_INVOKABLE int disconnectCamera();
    Q_INVOKABLE QString testCommunication();

    // The calibration functions (the whole calibration state).
    CVisionCalibrationFunc& calibFunc() { return m_func; }

private:
    QString m_qml;

    // --- configuration and camera link ---------------------------------------------------
    CVisionCalibrationFunc m_func;
};

} // namespace VisionCalibration
