/*
 * Declares the concrete classes behind the TarvixBusiness interfaces and gathers one object of
 * each in Services, which gives them out by number through getBusiness. Callers work with the
 * interfaces, while the simulator can reach the members of Services directly. The classes meet in
 * the shared state: the device mode, enable and emergency stop set through ControlService decide
 * which runs Debuger accepts, and a running program makes ControlAuthority and the point moves of
 * JogService refuse. Starts and stops in JogService and Debuger belong together in pairs.
 */
#pragma once

// The simulated controller's service objects.  Each answers from the one state of Core;
// none holds state of its own apart from what the interfaces hand out by reference.

#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlAuthority.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ICoordinateService.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IFuncSafetyService.h>
#include <TarvixBusiness/IHardwareService.h>
#include <TarvixBusiness/IIndAxisService.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixBusiness/ILoadService.h>
#include <TarvixBusiness/IMechUnitService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IParseService.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/IRobotControllerEvents.h>
#include <TarvixBusiness/ITool.h>
#include <TarvixBusiness/IUser.h>
#include <TarvixBusiness/IWarnInfo.h>
#include <TarvixBusiness/IWobj.h>
#include <TarvixBusiness/IZeroPointService.h>

#include "Project/ServicesProject_p.h"

namespace sim {

class Core;
using namespace TarvixBusiness;

// Owns the callback list and the mutex meant for it. Both are handed out by reference and
// callbackList takes no lock itself, so whoever uses the list has to hold callbackMutex.
class Connection final : public IConnection
{
public:
    std::string controllerAddress() override;
    int connectionStatus() override;
    bool tryConnect(int a, int b) override;
    int closeConnection(int how) override;
    bool isOnline() override;
    CallbackList& callbackList() override { return m_callbacks; }
    std::mutex& callbackMutex() override { return m_callbackMutex; }
    int removeCallbacksOf(const void* receiver) override;

    void runCallbacks();   // on the controller thread
    void afterConnect();   // signals of a successful connection, in order

private:
    CallbackList m_callbacks;
    std::mutex m_callbackMutex;
};

class Monitor final : public IMonitor
{
public:
    std::string pendantVersion() override;
    int versionList(std::vector<std::string>& out) override;
    // A bare pointer carries no size, so the parameter's name is the only statement of how large
    // the caller's buffer has to be.
    bool robotModel(char* buf128) override;
    bool isPowerFailSaving() override;
    uint32_t hardwareVersion() override;
    std::string requiredPendantVersion() override;
    bool isFunctionSafetyEnabled() override;
    bool hasExtendedFunctions() override;
    bool isNewerThanV4R24C5() override;
    int startBackState() override;
    ToolWobjMatchStatus toolWobjMatchStatus() override;
    int jogSpeed() override;
    int jogMode() override;
    CoordType jogCoordinate() override;
    PosFormat positionFormat() override;
    int displayedAxisCount() override;
    // The parameter is really a pointer: the 8 is not enforced, and the caller must supply that
    // many doubles.
    bool currentDisplayPosition(double out[8]) override;
    int currentToolId() override;
    int currentWobjId() override;
    int currentLoadId() override;
    // Returns a reference, so the list must live in storage that outlasts the call; a vector local
    // to the method would dangle.
    const std::vector<MechUnitRecord>& mechUnitList() override;
    int activeMechUnitIndex() override;
    int robotType() override;
    int robotAxisCount() override;
    bool isEnabled() override;
    bool isEmergencyStop() override;
    RunMode runMode() override;
    bool isMechLocked() override;
    bool isDynamicBrakeOn() override;
    std::string cooperationText() override;
    bool isCooperationOffered() override;
    int deviceState() override;
    int isProgramRunning() override;

};

class ControlAuthority final : public IControlAuthority
{
public:
    int setAuthority(int16_t authority, int speed) override;
    int16_t currentAuthority() override;
    int remoteDefaultSpeed(int* out) override;
    int stopFlag(uint8_t* out) override;
};

// The setters do not depend on each other, with one exception: switching the emergency stop on
// also takes the enable away.
class ControlService final : public IControlService
{
public:
    int setEnable(bool on) override;
    int setEmergencyStop(bool on) override;
    int resetAlarm(int phase) override;
    int setDeviceMode(int mode) override;
    int deviceMode(int* out) override;
    bool setMechLock(uint8_t on) override;
    bool setDynamicBrake(uint8_t on) override;
    bool setCooperation(uint8_t on) override;
    int acknowledgeCooperation(int value) override;
    int cooperationSwitchingState() override;
};

// The two setters refuse values outside their enum's range. Both position readers start from the
// same stored joints, one giving them as they are and the other as a pose.
class CoordinateService final : public ICoordinateService
{
public:
    bool setJogCoordinate(int32_t type) override;
    bool setPositionFormat(PosFormat format) override;
    bool currentJointPosition(JointPosition& out) override;
    bool currentPosition(RobotPosition& out, int frame) override;
};

class WarnInfo final : public IWarnInfo
{
public:
    int init() override;
    int notifyStartup(int value) override;
    // As with mechUnitList, the records behind the reference must outlive the call.
    const std::vector<WarnRecord>& readWarnings(int start, int count) override;
    int clearAll() override;
};

// Alignment and return to zero have a start and a stop method each, whereas jog handles both
// through its pressed argument. The moves to a point return once the move is started or refused,
// and stopMotion ends them.
class JogService final : public IJogService
{
public:
    int movingState(int* out) override;
    bool canChangeSpeed() override;
    bool setJogSpeed(uint16_t speed, int flag) override;
    bool setJogMode(uint8_t mode) override;
    int stepSizes(double out[3]) override;
    bool setStepSizes(double joint, double pos, double orient) override;
    bool alignStart(int32_t target) override;
    bool alignEnd(int value) override;
    bool backToZeroStart() override;
    bool backToZeroStop() override;
    bool jog(int axis, int dir, bool pressed) override;
    bool singularAreaHandling() override;
    bool setSingularAreaHandling(uint8_t on) override;
    // The target is passed by value, so the method works on its own copy while the move is being
    // prepared.
    bool moveJToPoint(RobotPosition target, int tool, int wobj) override;
    bool moveLToPoint(RobotPosition target, int tool, int wobj) override;
    bool jumpToPoint(RobotPosition target, int tool, int wobj, double lh, double mh,
                     double rh) override;
    bool jumpLToPoint(RobotPosition target, int tool, int wobj, double lh, double mh,
                      double rh) override;
    bool moveAbsJToPoint(JointPosition target) override;
    int stopMotion(int value) override;
};

class ZeroPointService final : public IZeroPointService
{
public:
    int zeroPointState() override;
};

class LoadService final : public ILoadService
{
public:
    bool selectById(uint16_t id) override;
};

// Selecting and reading share one limit, tool numbers 0 to 15.
class Tool final : public ITool
{
public:
    bool selectById(uint16_t id) override;
    bool toolRecord(uint16_t toolNo, ToolRecord* out) override;
};

class Wobj final : public IWobj
{
public:
    bool selectById(uint16_t id) override;
};

// Units are chosen by name, not by index; the matching index is stored in the state at the same
// time.
class MechUnitService final : public IMechUnitService
{
public:
    bool activateUnit(std::string name) override;
};

// Flags and requests are plain byte arrays for 14 axes. activeFlags takes a count and may write
// fewer, but resetAxes always reads all 14.
class IndAxisService final : public IIndAxisService
{
public:
    int configAvailable() override;
    int readConfig(IndAxisConfig* config, IndAxisData* data) override;
    int activeFlags(uint8_t* flags, int count) override;
    int resetAxes(const uint8_t* request) override;
};

// Debug runs and steps belong to device modes 1 and 2, automatic runs to mode 3. The start methods
// return a code and, through the pointer, a pending recovery case, which answerTrajectoryRecovery
// then clears.
class Debuger final : public IDebuger
{
public:
    DebugMode debugMode() override;
    int startDebugRun(int* recoveryCase) override;
    int startAutoRun(int* recoveryCase) override;
    int stopDebugRun(bool a, bool b) override;
    int stopAutoRun(bool a, bool b) override;
    int step(int* recoveryCase) override;
    int answerTrajectoryRecovery(bool execute) override;
    int startReleaseMode(int* out) override;
    int debugActive() override;
    bool checkHotModifyRange(std::vector<double> oldValues, std::vector<double> newValues) override;
    int hotModifyPoint(std::string file, RobotPointRecord point, int flag,
                       std::vector<std::string>& messages) override;
};

// triggerProjectParse returns only when the simulated parse is over, so waitProjectParsed is of
// use to another thread that wants to follow it.
class ParseService final : public IParseService
{
public:
    int parseNeeded(int* out) override;
    int triggerProjectParse(std::string folder, const ParseRequest* request) override;
    bool waitProjectParsed(int timeoutMs, int flag) override;
};

// Adds nothing to its interface. It gives Services a concrete type to hold, which works only while
// the interface has no pure virtual method left.
class ControllerEvents final : public IRobotControllerEvents
{
};

class FuncSafetyService final : public IFuncSafetyService
{
public:
    int funcSafetyState() override;
    int passwordNeeded() override;
    int checkPassword(int32_t password) override;
    int checkPasswordText(const std::string& digits) override;
};

class VersionSource final : public IVersionSource
{
public:
    bool fillHardwareVersion(HardwareVersionRecord* record) override;
};

class HardwareService final : public IHardwareService
{
public:
    IVersionSource* versionSource() override;

private:
    // Held by value, so it lives exactly as long as the service; a pointer to it must not be kept
    // longer.
    VersionSource m_source;
};

// login and logout post their signals only after success, and the other methods post none.
class User final : public IUser
{
public:
    int currentMode() override;
    // The mode is a non-const reference, so a caller needs a variable and cannot pass a plain
    // number. The method reads it and does not write it back.
    int login(int& mode, std::string password) override;
    int logout() override;
    int changePassword(int& mode, std::string newPassword) override;
    bool verifyPassword(int mode, std::string password) override;
    int readStoredPassword(StoredPasswordRecord* out) override;
    int enableDeveloperDebug(int& on) override;
};

class LanguageService final : public ILanguage
{
public:
    bool isReady() override;
    void getLanguageInfo(LanguageInfo* out) override;
    bool switchLanguage(std::string code) override;
};


// The controller interface and the objects behind its numbers.
class Services final : public IController
{
public:
    Services();
    // The result is a plain QObject, which the caller casts to the interface it asked for. The
    // services are members of this object, so a caller must never delete one.
    QObject* getBusiness(int number) override;

    // The members are built in the order they stand here and destroyed in reverse, so connection
    // is the first to exist and the last to go.
    Connection connection;
    Monitor monitor;
    ControlAuthority authority;
    ControlService control;
    CoordinateService coordinate;
    WarnInfo warnInfo;
    JogService jogService;
    ZeroPointService zeroPoint;
    LoadService load;
    Tool tool;
    Wobj wobj;
    MechUnitService mechUnit;
    IndAxisService indAxis;
    Debuger debuger;
    ParseService parse;
    ControllerEvents events;
    FuncSafetyService funcSafety;
    User user;
    // The one member whose class is not declared in this header.
    Project project;
    HardwareService hardware;
    LanguageService language;

    // Qt moves an object together with its children, but plain members are not children, so each
    // service has to be moved by itself. A service added above must be added to this move too, or
    // its queued calls keep running in the old thread. Qt also requires the move to be made from
    // the thread the objects currently belong to.
    void moveAllToThread(QThread* thread);
};

} // namespace sim
