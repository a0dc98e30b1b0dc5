#pragma once

// Root object of the robot-camera calibration plug-in, published to QML as "_calib". The
// calibration pages come with their own work; this is the plug-in's identity and menu entry.

#include "CPluginBase2.h"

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

private:
    QString m_qml;
};

} // namespace VisionCalibration
