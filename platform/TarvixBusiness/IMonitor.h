#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

namespace TarvixBusiness {

// Service 1: the controller's state as the pendant shows it.  Every query is quick and may
// be called from any thread.  Queries whose callers use only the low 16 or 8 bits return a
// wider int; the caller truncates.
class IMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IMonitor() override = default;

    // Versions and identity.
    virtual std::string pendantVersion() = 0;
    virtual int versionList(std::vector<std::string>& out) = 0;   // 0 = filled
    virtual bool robotModel(char* buf128) = 0;                     // writes at most 128 bytes
    virtual bool isPowerFailSaving() = 0;
    virtual uint32_t hardwareVersion() = 0;
    virtual std::string requiredPendantVersion() = 0;
    virtual bool isFunctionSafetyEnabled() = 0;
    virtual bool hasExtendedFunctions() = 0;
    virtual bool isNewerThanV4R24C5() = 0;

    // Motion settings and position.
    virtual int startBackState() = 0;
    virtual TarvixBusiness::ToolWobjMatchStatus toolWobjMatchStatus() = 0;
    virtual int jogSpeed() = 0;
    virtual int jogMode() = 0;
    virtual TarvixBusiness::CoordType jogCoordinate() = 0;
    virtual TarvixBusiness::PosFormat positionFormat() = 0;
    virtual int displayedAxisCount() = 0;
    virtual bool currentDisplayPosition(double out[8]) = 0;
    virtual int currentToolId() = 0;
    virtual int currentWobjId() = 0;
    virtual int currentLoadId() = 0;

    // Mechanical units and robot.
    virtual const std::vector<MechUnitRecord>& mechUnitList() = 0;   // per-thread snapshot
    virtual int activeMechUnitIndex() = 0;
    virtual int robotType() = 0;
    virtual int robotAxisCount() = 0;

    // Safety and modes.
    virtual bool isEnabled() = 0;
    virtual bool isEmergencyStop() = 0;
    virtual TarvixBusiness::RunMode runMode() = 0;
    virtual bool isMechLocked() = 0;
    virtual bool isDynamicBrakeOn() = 0;
    virtual std::string cooperationText() = 0;
    virtual bool isCooperationOffered() = 0;
    virtual int deviceState() = 0;
    virtual int isProgramRunning() = 0;

signals:
    void sigTestMode(int on);
    void sigDeviceStateChanged(int state);
    void posFormatChanged(TarvixBusiness::PosFormat format);
    void toolWobjMatchStatusChanged(TarvixBusiness::ToolWobjMatchStatus status);
    void currentPositionChanged(bool changed);
    void mechUnitStatusChanged(bool changed);
    void speedChanged(unsigned short speed);
    void currentCoordTypeChanged(TarvixBusiness::CoordType type);
    void toolIdChanged(unsigned short id);
    void wobjIdChanged(unsigned short id);
    void loadIdChanged(unsigned short id);
    void mechLockChanged(bool locked);
    void dynamicBrakeChanged(bool on);
    void cooperateChanged(std::string text);
    void moveStepGradeChanged(TarvixBusiness::MoveStepGrade grade);
    void enableChanged(bool enabled);
    void emergencyChanged(bool active);
    void runModeChanged(TarvixBusiness::RunMode mode);
    void initDataRefreshed(bool ok);
};

} // namespace TarvixBusiness
