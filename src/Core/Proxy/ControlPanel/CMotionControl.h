#pragma once

// The motion page's proxy, "_motionControl": jog speed, jog mode and the step sizes of the
// user-defined step grade, set through the controller's jog service.

#include "PanelValues.h"

#include <GProxyBase.h>

#include <QStringList>
#include <QVariantList>

namespace TarvixBusiness {
class IController;
class IJogService;
class IMonitor;
}

class CMotionControl : public GProxyBase
{
    Q_OBJECT

public:
    // The range of each user-defined step size (degree or millimetre), as the page's field.
    static constexpr double kMinStep = 0.010;
    static constexpr double kMaxStep = 10.000;

    explicit CMotionControl(QObject *parent = nullptr);
    ~CMotionControl() override;

    QString qmlFile() const { return m_qml; }
    QString iconFile() const { return m_icon; }

    Q_INVOKABLE int getSpeed();
    Q_INVOKABLE bool setSpeed(int speed);
    Q_INVOKABLE bool checkSetSpeedStatus();
    Q_INVOKABLE int getMotionMode();
    Q_INVOKABLE bool setMotionMode(int mode);
    Q_INVOKABLE QStringList getMotionParam();
    Q_INVOKABLE bool setMotionParam(QVariantList paramList);

signals:
    void speedChanged(int16u speed);
    void motionModeChanged(int mode);

private:
    void moveStepGradeChangedSlot(TarvixBusiness::MoveStepGrade grade);

    QString m_qml;
    QString m_icon;
    TarvixBusiness::IController *m_controller = nullptr;
    TarvixBusiness::IJogService *m_jog = nullptr;
    TarvixBusiness::IMonitor *m_monitor = nullptr;
};
