#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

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

signals:
    void debugModeChanged(TarvixBusiness::DebugMode mode);
};

} // namespace TarvixBusiness
