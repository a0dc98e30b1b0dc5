#pragma once

// Test control of the simulated controller.  Tests (and the manual run's configuration
// file) set the presence of every service, the initial state, and per-operation scripts;
// they change the state while the program runs and observe every call.  System code never
// includes this header.

#include <Simulator/PanelState.h>
#include <Simulator/Project/ProjectSettings.h>
#include <TarvixBusiness/ProjectRecords.h>
#include <TarvixBusiness/Types.h>

#include "Conveyor/ConveyorState.h"
#include "Vision/VisionState.h"
#include "Vision/CameraState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

// Fault codes of the simulator, distinct from the system's own small negative numbers.
enum FaultCode : int {
    Refused = -1001,
    NotConnected = -1002,
    TimedOut = -1003,
    Malformed = -1004,
};

enum class InitResult { Ready, Fail, Throw };
enum class EmitThread { Controller, Gui, Caller };

struct Language {
    std::string code;
    std::wstring displayName;
};

struct OsAnswer {
    int result = 0;
    std::string output;      // for commands with output
};

// The whole state of the simulated controller.  Derived values (device state, run mode,
// online flag) are computed from it unless an override is set.
struct State {
    // Link and identity.
    int link = 0;                               // 0 not connected, 1 connecting, 2 connected
    std::string address = "127.0.0.1";
    int onlineOverride = -1;                    // -1 follows the link; 0/1 forces isOnline
    std::string controllerVersion = "4.24.6";
    std::string pendantVersion = "TP_V2.6.1";
    std::vector<std::string> versionList;       // empty = built from the fields above
    std::string requiredPendantVersion = "2.6.1";
    std::string robotModel = "VR6-900";
    bool powerFailSaving = true;
    uint32_t hardwareVersion = 3;
    TarvixBusiness::HardwareVersionRecord hardware;
    bool versionSourcePresent = true;
    std::string bspVersion = "BSP-2.3.0";
    bool functionSafetyEnabled = false;

    // Robot and motion.
    int robotType = 6;
    int robotAxisCount = 6;
    int displayedAxisCount = 6;
    double joints[14] = {0, -20, 30, 0, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0};   // degrees
    // At most this many values written by the position query in joint display; up to 14
    // plays a library that fills its whole joint record into the caller's buffer.
    int positionValuesWritten = 8;
    double jointMin[8] = {-170, -120, -85, -190, -130, -360, -360, -360};
    double jointMax[8] = {170, 85, 150, 190, 130, 360, 360, 360};
    TarvixBusiness::PosFormat posFormat = TarvixBusiness::PosFormat_Joint;
    TarvixBusiness::ToolWobjMatchStatus matchStatus = TarvixBusiness::Match_Ok;
    std::vector<TarvixBusiness::MechUnitRecord> units;   // empty = "ROB1" robot body
    int activeUnit = 0;
    int jogSpeed = 30;
    bool canChangeSpeed = true;
    int jogMode = TarvixBusiness::Step_Continuous;
    double stepSizes[3] = {0.1, 1.0, 0.5};
    TarvixBusiness::CoordType jogCoordinate = TarvixBusiness::Coord_Joint;
    bool singularAreaHandling = false;
    int zeroPointState = 0;
    bool mechLock = false;
    bool dynamicBrake = false;
    std::string cooperation;
    bool cooperationOffered = false;
    int cooperationSwitching = 0;
    int startBackState = 0;
    TarvixBusiness::_WarmUpMachineInfo_ warmUp = {0, 0};
    int toolId = 0, wobjId = 0, loadId = 0;
    uint8_t toolHeldByRobot[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t indAxisActive[14] = {};
    int indAxisAvailable = 0;

    // Modes, safety and rights.
    int deviceMode = TarvixBusiness::DeviceMode_ManualLow;
    int keySwitch = 1;
    bool enabled = false;
    bool emergencyStop = false;
    int deviceStateOverride = -1;               // -1 derives it
    int runModeOverride = -1;                   // -1 derives it from the device mode
    int testMode = 0;
    int debugMode = TarvixBusiness::Debug_Programming;
    int startReleaseMode = 0;
    int recoveryCase = -1;                      // -1 leaves the caller's preset
    int stopTimeMs = 300;
    bool programRunning = false;
    int authority = TarvixBusiness::TEACHPAD;
    int remoteDefaultSpeed = 10;
    uint8_t stopFlag = 0;
    int funcSafetyState = 0;
    int funcSafetyPasswordNeeded = 0;
    int32_t funcSafetyPassword = 0;

    // User.
    int userMode = TarvixBusiness::UserMode_Customer;
    std::map<int, std::string> passwords;       // per mode; customer mode takes any
    int developerDebug = 0;

    // Language.
    bool languageReady = true;
    bool languageChosen = true;
    std::string languageCode = "ZH-CN";
    std::vector<Language> languages = {{"EN", L"English"}, {"ZH-CN", L"简体中文"}};
    bool languageSwitchSucceeds = true;

    // Alarms: newest first.
    std::vector<TarvixBusiness::WarnRecord> alarms;
    bool alarmActive = false;
    bool warningActive = false;

    // Projects.
    std::string activeProject;
    std::string loadedPointFile;
    int parseReadiness = 0;
    int parseNeeded = 0;
    int parseTimeMs = 200;
    int parseResult = 0;
    ProjectSettings projectSide;                // the project store: sim::projects below

    // Texts the callers decode as local 8-bit (alarm texts, project and point-file names,
    // the required version) are handed out as GBK bytes instead of UTF-8.
    bool localTextsInGbk = false;

    // State checks: an answer per mask; masks without one are allowed.
    std::map<unsigned long long, bool> checks;

    // Motion rules (each can be switched off for a test).
    bool motionNeedsManualMode = true;
    bool motionNeedsEnable = true;
    int holdToRunWatchdogMs = 10000;

    // Connection behaviour.
    int failAttempts = 0;                       // attempts that fail before one succeeds
    int attemptTimeMs = 0;
    bool neverConnect = false;
    int closeDelayMs = 50;
    bool closeNever = false;

    // Pendant commands.
    std::map<std::string, OsAnswer> osAnswers;  // defaults: sync, reboot, getenv bsp_ver = 0

    // Conveyor tracking and the model library's view of the controller.
    ConveyorState conveyor;

    // The nine-point calibration moves and the camera model (Vision/VisionState.h).
    VisionSimState vision;

    // The vision-calibration camera behind the controller (Vision/CameraState.h).
    VisionCameraState visionCamera;

    // Independent axes and external-axis joints (PanelState.h).
    PanelState panel;
};

struct Presence {
    bool controller = true;
    bool language = true;
    bool user = true;
    bool project = true;
    bool device = true;
    std::set<int> missingServices;
};

struct Config {
    InitResult init = InitResult::Ready;
    bool workAfterThrow = true;
    Presence present;
    State state;
    double timeScale = 1.0;
    // Keeps the logs a test reads back (calls, commands, tips, state checks). They grow with
    // every call: a long run of the program, where nobody reads them, turns them off.
    bool keepLogs = true;
};

// --- configuration ------------------------------------------------------------------

Config defaultConfig();
// Applies the JSON text onto `base`; false with `error` set when the text is malformed.
bool applyConfigJson(const QByteArray& json, Config& base, QString* error = nullptr);
bool loadConfigFile(const QString& path, Config& base, QString* error = nullptr);

// Before InitContext(): the configuration the context and the services start from.
void configure(const Config& config);
Config currentConfig();

// Restores the configured state, clears scripts, logs and audits, after letting queued
// controller work finish.  No signals are sent for the restored values.  Service objects stay.
void reset();

// Waits until everything queued on the controller thread so far has run, processing the
// caller's events meanwhile when it is the GUI thread.  False on time-out.
bool flush(int timeoutMs = 2000);

// Multiplies every simulated delay.
void setTimeScale(double scale);

// --- state --------------------------------------------------------------------------

State state();
// Changes the state under the simulator's lock, then emits the signals of what changed
// from the controller thread.
void update(const std::function<void(State&)>& change);

// Marks a service absent at run time: the object stays, every call fails.
void setServiceAvailable(int number, bool available);

// --- events -------------------------------------------------------------------------

namespace link {
void connectNow();          // as a successful attempt
void drop();                // connection lost: state 0 now, blocking calls fail
void restore();             // the link comes back
void runCallbacks();        // calls the connection's callback list on the controller thread
}

void raiseAlarm(const std::string& code, const std::string& text);
void setWarmUp(int state, int speed);

namespace device {
void turnKeySwitch(int mode);
void pressUnitKey();
void sendCalibrationNotice();
void turnWheel(int steps, int deltaPerStep = 120);
// The pendant's program keys ("m_device"): state 1 pressed, 0 released; emitted on the
// device thread.
enum class ProgramKey { ControlPanel, Start, Stop, Next, Back };
void pressProgramKey(ProgramKey key, int state = 1);
}

// --- the project store -----------------------------------------------------------
//
// Projects are folders below "<storeRoot>/Project/" in the format of
// platform/Simulator/Project/README.md.  A store without that folder is seeded with the
// sample project "Demo" on first use.

namespace projects {
QString storeRoot();                          // default: $PENDARA_SANDBOX/controller/ftp
void setStoreRoot(const QString& path);       // "" restores the default
void clear();                                 // an empty store (no sample)
void seedSample(const std::string& name = "Demo");
std::vector<std::string> list();
bool exists(const std::string& name);
QString folder(const std::string& name);

// Reads and writes of one project as the controller holds it (not the working copy of
// the open project).  Writes return false on a name or disk failure.
struct Program { std::string file; int type = 0; std::string text; };
std::vector<Program> programs(const std::string& project);
bool setPrograms(const std::string& project, const std::vector<Program>& programs);
std::vector<TarvixBusiness::RobotPointRecord> robotPoints(const std::string& project, const std::string& file);
bool setRobotPoints(const std::string& project, const std::string& file,
                    const std::vector<TarvixBusiness::RobotPointRecord>& points);
std::vector<std::string> robotPointFiles(const std::string& project);
std::vector<TarvixBusiness::JointPointRecord> jointPoints(const std::string& project);
bool setJointPoints(const std::string& project, const std::vector<TarvixBusiness::JointPointRecord>& points);
// Labels by (label type, absolute index).
std::map<std::pair<int, int>, std::pair<std::string, std::string>> labels(const std::string& project);
bool setLabel(const std::string& project, int labelType, int index, const std::string& label,
              const std::string& description);
std::vector<std::string> warnings(const std::string& project);
bool setWarning(const std::string& project, int index, const std::string& text);
std::vector<TarvixBusiness::TaskConfig> tasks(const std::string& project);
bool setTasks(const std::string& project, const std::vector<TarvixBusiness::TaskConfig>& tasks);
// The change time the project list sorts by.
bool setChangeTime(const std::string& project, qint64 msecsSinceEpoch);
// Forgets the open project's working copy, as after a restart of the library.
void closeOpenProject();
// Controller-side parses still running.
bool parseRunning();
}

// --- scripts ------------------------------------------------------------------------

// Per operation or signal, by its name ("IMonitor::jogSpeed", "IConnection::sigConnectDescribe").
// A name with the call's arguments as Call::args records them ("IJogService::jog(1, 0, 0)",
// "IControlService::setEnable(0)") scripts only those calls, before a script of the name alone.
class Script
{
public:
    explicit Script(std::string name) : m_name(std::move(name)) {}
    Script& returns(int value);
    Script& returns(bool value);
    Script& returns(const std::string& value);
    Script& failNext(int count, int code = Refused);
    Script& failAlways(int code = Refused);
    Script& delay(int ms);
    Script& delayRefusals(bool on = true);   // a scripted refusal takes the delay too
    Script& block();                 // calls wait until release()
    Script& blockAcrossDrops(bool on = true);   // a blocked call waits on when the link drops
    Script& release();
    Script& releaseOne();            // lets one call through; later calls still wait
    Script& writeOutOnFailure(bool on = true);
    Script& emitFrom(EmitThread thread);
    Script& emitTwice(bool on = true);
    Script& clear();
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

inline Script script(const std::string& name) { return Script(name); }

// --- observation --------------------------------------------------------------------

struct Call {
    std::string name;
    std::string args;
    std::string thread;     // object name of the calling thread ("controller", "gui", ...)
    bool signal = false;    // an emitted signal rather than a call
    qint64 msecs = 0;       // since the simulator started
    // When the call returned (-1: still under way, or a signal) and, for a command, whether
    // the controller took it (it answered true, or the code 0; a query's value says nothing).
    qint64 endMsecs = -1;
    bool taken = false;
};
// Milliseconds on the clock of Call::msecs.
qint64 now();

std::vector<Call> calls();
int callCount(const std::string& name);
// Waits (processing events) until `name` was called or emitted `count` times in total.
bool waitForCall(const std::string& name, int timeoutMs, int count = 1);
void clearCalls();

std::vector<std::string> osCommands();
std::vector<std::string> holdToRunViolations();
struct CheckCall { unsigned long long mask; bool showTip; bool answer; };
std::vector<CheckCall> checkCalls();
std::vector<std::string> tips();         // texts the layer raised for the operator

} // namespace sim
