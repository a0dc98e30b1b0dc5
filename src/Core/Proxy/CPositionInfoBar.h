#pragma once

// The position bar's proxy, published to QML as "_positonInfo": the robot's position in the
// display coordinate system the controller uses, the name of that system, setting it, the
// robot-holds flag of the current tool, and the signals that make the bar read again.

#include <GProxyBase.h>

#include <QString>
#include <QStringList>

namespace TarvixBusiness {
class ICoordinateService;
class IController;
class IMonitor;
class IProject;
}

class CPositionInfoBar : public GProxyBase
{
    Q_OBJECT

public:
    // The controller may fill a whole joint record (eight axes and six external values)
    // into the position buffer; the bar shows at most eight values.
    static constexpr int kPositionRecordValues = 14;
    static constexpr int kMaxShownAxes = 8;

    explicit CPositionInfoBar(QObject *parent = nullptr);
    ~CPositionInfoBar() override;

signals:
    void posFormatChanged();
    void toolWobjMatchStatusChanged();
    void currentPositionChanged(bool changed);
    void mechUnitStatusChanged(bool status);
    void sigLoadRPFileNameChanged(QString name);

public:
    Q_INVOKABLE QString getPosFormat();
    Q_INVOKABLE QStringList getPositions();
    Q_INVOKABLE bool setPosFormat(int index);
    Q_INVOKABLE bool getRobHold();
    Q_INVOKABLE int getPosFormatIndex();
    // The loaded robot-point file as the controller holds it now; the change signal only
    // tells what comes later.
    Q_INVOKABLE QString getLoadRPFileName();

private:
    TarvixBusiness::ICoordinateService *m_coordinate = nullptr;  // not owned
    TarvixBusiness::IMonitor *m_monitor = nullptr;               // not owned
    TarvixBusiness::IController *m_controller = nullptr;         // not owned
    TarvixBusiness::IProject *m_project = nullptr;               // not owned
};
