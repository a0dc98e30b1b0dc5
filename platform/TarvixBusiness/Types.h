#pragma once

// Enumerations and records that cross the controller interfaces.  Enumerations are plain
// enums with a fixed underlying type: values outside the named ones pass through unchanged.
// Records that the controller lays out by byte are packed and checked by size and offset.

#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TarvixBusiness {

// Unsigned 16-bit type of speeds and of tool, work-object and load numbers.
using int16u = unsigned short;

enum ControllerConnectionStatus : int {
    ConnStatus_NotConnected = 0,
    ConnStatus_Connecting = 1,
    ConnStatus_Connected = 2,
};

enum PosFormat : int {
    PosFormat_Joint = 1,
    PosFormat_Base = 2,
    PosFormat_Flange = 3,
    PosFormat_Wobj = 4,
    PosFormat_World = 5,
};

enum ToolWobjMatchStatus : int {
    Match_Ok = 0,
    Match_TypeMismatch = 1,
    Match_AttributeWrong = 2,
};

enum CoordType : int32_t {
    Coord_Joint = 1,
    Coord_Base = 2,
    Coord_Tool = 3,
    Coord_Wobj = 4,
    Coord_World = 5,
};

enum MoveStepGrade : int {
    Step_Continuous = 0,
    Step_G1 = 1,
    Step_G2 = 2,
    Step_G3 = 3,
    Step_User = 4,
};

enum RunMode : int {
    RunMode_Manual = 1,
    RunMode_Auto = 2,
};

enum DebugMode : int {
    Debug_Programming = 0,
    Debug_Debugging = 1,
};

enum CtrlAuthority : int16_t {
    TEACHPAD = 0,
    OSTRELLE = 1,
    RMT_ETHERNET = 2,
    RMT_IO = 3,
    RMT_MODBUS = 4,
    RMT_IO_AUTO = 5,
    NOCTRL = 6,
};

// Device mode (int): 1 manual low speed, 2 manual high speed, 3 automatic.
enum DeviceMode : int {
    DeviceMode_ManualLow = 1,
    DeviceMode_ManualHigh = 2,
    DeviceMode_Auto = 3,
};

// Device state (int) shown by the status lamp.
enum DeviceState : int {
    DeviceState_Offline = 0,
    DeviceState_Enabled = 1,
    DeviceState_EmergencyStop = 2,
    DeviceState_Alarm = 3,
    DeviceState_Warning = 4,
    DeviceState_Standby = 5,
};

// User modes (int).
enum UserMode : int {
    UserMode_Customer = 1,
    UserMode_Editor = 2,
    UserMode_Administrator = 3,
    UserMode_Factory = 4,
};

#pragma pack(push, 1)

// One configured mechanical unit as the controller lists it.
struct MechUnitRecord {
    char name[20];      // NUL-terminated
    int32_t type;       // 0 = robot body
    uint8_t reserved[4];
    int32_t active;     // 1 = active
};

struct ToolRecord {
    uint8_t robotHold;  // 1 held by the robot, 0 stationary
    uint8_t data[128];
};

struct _WarmUpMachineInfo_ {
    uint16_t state;     // 1 = warm-up running
    int16_t speed;
};
using WarmUpMachineInfo = _WarmUpMachineInfo_;

// Parse options: all zero except the last byte (2); the project side also sets byte 0.
struct ParseRequest {
    uint8_t bytes[16];
};

// Independent-axis configuration, read by byte offset.
struct IndAxisConfig {
    enum : std::size_t {
        UnitCountOffset = 0,
        UnitRecordsOffset = 1, UnitRecordSize = 334, UnitCount = 7,
        UnitNameSize = 16, UnitAxisCountOffset = 39, UnitJointMapOffset = 328,
        AxisRecordsOffset = 2995, AxisRecordSize = 52, AxisCount = 7,
        AxisJointIndexOffset = 20, AxisIndependentOffset = 24,
    };
    uint8_t bytes[3361];
};

struct IndAxisData {
    uint8_t bytes[6 * 2038];
};

#pragma pack(pop)

// The 14 joint values: robot joint n at n-1 (0..7), external axis e at 8+e.
struct JointPosition {
    double joint[8];
    double ext[6];
};

#pragma pack(push, 4)
struct RobotPosition {
    double x, y, z, a, b, c;
    int32_t cfg[4];
    double e[6];
};
#pragma pack(pop)

// One entry of the alarm log.  Texts are local 8-bit.
struct WarnRecord {
    std::string errorCode;
    std::string time;
    std::string content;
};

// The stored password of a mode: the caller presets mode -1 and a zeroed text.
struct StoredPasswordRecord {
    int32_t mode;
    char password[7];   // NUL-terminated, at most 6 characters
};

struct LanguageEntry {
    std::string code;           // "ZH-CN", "EN", ...
    std::wstring displayName;
};

struct LanguageInfo {
    std::string text1;
    std::string text2;
    bool languageChosen = false;
    LanguageEntry current;
    std::map<std::string, LanguageEntry> all;   // keyed by code
};

// The version record of the version source, in field order 1..24.
struct HardwareVersionRecord {
    std::string controllerName;         // 1
    std::string controllerSerial;       // 2
    int32_t boardCount = -1;            // 3
    int32_t boardType = -1;             // 4
    int32_t boardRevision = -1;         // 5
    std::string bodyMemoryHardware;     // 6
    std::string bodyMemorySoftware;     // 7
    std::string ioBoardVersion;         // 8
    std::string fpgaHardware;           // 9
    std::string fpgaSoftware;           // 10
    std::string safetyBoardVersion;     // 11
    int32_t driveCount = -1;            // 12
    int32_t driveHardware[6] = {-1, -1, -1, -1, -1, -1};   // 13
    int32_t encoderType = -1;           // 14
    int32_t encoderCount = -1;          // 15
    int32_t driveSoftware[6] = {-1, -1, -1, -1, -1, -1};   // 16
    int32_t motorType = -1;             // 17
    int32_t motorCount = -1;            // 18
    int32_t motorVersion[6] = {-1, -1, -1, -1, -1, -1};    // 19
    int32_t bodyType = -1;              // 20
    std::string bodyParameter;          // 21
    std::string bodyParameterCompat;    // 22
    std::string controllerCompat;       // 23
    int32_t reserved = -1;              // 24
};

static_assert(sizeof(MechUnitRecord) == 32, "mechanical-unit record is 32 bytes");
static_assert(offsetof(MechUnitRecord, type) == 20 && offsetof(MechUnitRecord, active) == 28,
              "mechanical-unit record layout");
static_assert(sizeof(ToolRecord) == 129, "tool record is 129 bytes");
static_assert(sizeof(_WarmUpMachineInfo_) == 4 && offsetof(_WarmUpMachineInfo_, speed) == 2,
              "warm-up record layout");
static_assert(sizeof(ParseRequest) == 16, "parse request is 16 bytes");
static_assert(sizeof(IndAxisConfig) == 3361, "independent-axis configuration is 3361 bytes");
static_assert(sizeof(IndAxisData) == 6 * 2038, "independent-axis data is 6 x 2038 bytes");
static_assert(sizeof(JointPosition) == 112 && offsetof(JointPosition, ext) == 64,
              "joint position layout");
static_assert(sizeof(RobotPosition) == 112 && offsetof(RobotPosition, cfg) == 48
                  && offsetof(RobotPosition, e) == 64,
              "robot position layout");
static_assert(offsetof(StoredPasswordRecord, password) == 4, "stored password layout");

// Registers every enumeration and record that the controller's signals carry across
// threads, under the qualified and the bare name, and "std::string" and "int16u" by name.
// Safe to call more than once and from any thread.
void registerMetaTypes();

} // namespace TarvixBusiness

Q_DECLARE_METATYPE(TarvixBusiness::ControllerConnectionStatus)
Q_DECLARE_METATYPE(TarvixBusiness::PosFormat)
Q_DECLARE_METATYPE(TarvixBusiness::ToolWobjMatchStatus)
Q_DECLARE_METATYPE(TarvixBusiness::CoordType)
Q_DECLARE_METATYPE(TarvixBusiness::MoveStepGrade)
Q_DECLARE_METATYPE(TarvixBusiness::RunMode)
Q_DECLARE_METATYPE(TarvixBusiness::DebugMode)
Q_DECLARE_METATYPE(TarvixBusiness::CtrlAuthority)
Q_DECLARE_METATYPE(TarvixBusiness::_WarmUpMachineInfo_)
