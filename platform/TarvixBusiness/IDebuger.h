#pragma once

#include <TarvixBusiness/ProjectRecords.h>
#include <TarvixBusiness/Types.h>

#include <QObject>

#include <string>
#include <vector>

namespace TarvixBusiness {

// Service 22: program runs.
class IDebuger : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IDebuger() override = default;

    virtual TarvixBusiness::DebugMode debugMode() = 0;
    virtual int startDebugRun(int* recoveryCase) = 0;
    virtual int startAutoRun(int* recoveryCase) = 0;
    virtual int stopDebugRun(bool a, bool b) = 0;
    virtual int stopAutoRun(bool a, bool b) = 0;
    virtual int step(int* recoveryCase) = 0;
    virtual int answerTrajectoryRecovery(bool execute) = 0;
    virtual int startReleaseMode(int* out) = 0;
    virtual int debugActive() = 0;
    // Hot modification of a point of the running program: whether the change from `oldValues`
    // to `newValues` is small enough, and the change itself (`messages` receives the
    // controller's remarks).
    virtual bool checkHotModifyRange(std::vector<double> oldValues, std::vector<double> newValues) = 0;
    virtual int hotModifyPoint(std::string file, RobotPointRecord point, int flag,
                               std::vector<std::string>& messages) = 0;

signals:
    void debugModeChanged(TarvixBusiness::DebugMode mode);
};

} // namespace TarvixBusiness
