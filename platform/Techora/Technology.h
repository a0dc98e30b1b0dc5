#pragma once
// The controller model library of the technology plug-ins (namespace Technology): the
// command and bulk records exchanged with the controller, the event service, the user mode,
// state checks, device and identity queries, positions, tools, work objects, the robot's
// mechanical data and the motion calls of vision calibration.  Ints are 0 on success unless
// said otherwise.

#include <TarvixUtil/MotionRecords.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#pragma pack(push, 1)

// The 134-byte command record.  Offsets 4..133 are zero in a fresh request.
struct tagUnRealCmdInfo
{
    uint16_t CmdId;        // 0
    uint8_t Dir;           // 2: 1 read, 2 write
    uint8_t Reserved;      // 3
    uint8_t Zero[2];       // 4
    uint8_t Data[128];     // 6: request and reply data
};

// The 880-byte bulk record.
struct tagExtraDataIo
{
    uint16_t CmdId;        // 0
    uint8_t Reserved[2];   // 2
    uint32_t Head1;        // 4: 1, or 0 for the stream and item-list reads of 1575
    uint32_t Head2;        // 8: 1
    uint32_t Length;       // 12: 864
    uint8_t Payload[864];  // 16
};

#pragma pack(pop)

static_assert(sizeof(tagUnRealCmdInfo) == 134, "command record is 134 bytes");
static_assert(offsetof(tagUnRealCmdInfo, Data) == 6, "command data at offset 6");
static_assert(sizeof(tagExtraDataIo) == 880, "bulk record is 880 bytes");
static_assert(offsetof(tagExtraDataIo, Payload) == 16, "bulk payload at offset 16");

#pragma pack(push, 4)

// Robot position: X, Y, Z (mm), then the angles A, B, C (degrees); external axes; the
// configuration of the arm.
struct tagRobPos
{
    double Pos[6];
    double Ext[6];
    int32_t Cfg[4];
};

// Configuration of the mechanical units (robot body first).
struct _MECH_UNITS_CFG_DATA_
{
    int32_t UnitCount;
    int32_t AxisCount[4];
    int32_t AxisType[4][8];       // 0 rotary, 1 linear
    double GearRatio[4][8];
    uint8_t Reserved[2615];       // further unit data the plug-ins do not read
    // 16-bit at byte 3019: 1 when the robot's axes take no part in independent-axis use.
    uint8_t NoIndependentAxes[2];
    uint8_t Tail[1];
};

// Calibration data of the mechanical units.
struct _MECH_UNITS_CALIB_DATA_
{
    double ZeroOffset[4][8];
    double DhParam[8][4];         // a, alpha, d, theta of each robot joint
};

#pragma pack(pop)

static_assert(offsetof(_MECH_UNITS_CFG_DATA_, NoIndependentAxes) == 3019,
              "the independent-axis switch of the unit configuration lies at byte 3019");

namespace Technology {

// --- command and bulk exchanges -----------------------------------------------------------
// The controller's answer is written into the same record; non-zero is its error code.
int Communication_UnRealCmdInfo(void* record, int channel = -1);
int Communication_Read_ExtraDataIo(void* record, int channel = -1);
int Communication_Write_ExtraDataIo(void* record, int channel = -1);

// --- event service ------------------------------------------------------------------------
// The callback runs on the library's event thread with the event's payload (valid only
// during the call; may be null).  Unsubscribe removes every subscription of the name and,
// when one of its callbacks runs at that moment, returns only after it has finished (unless
// called from that callback).
int Event_Subscribe(std::string name, std::function<void(void*)> callback, void* user);
int Event_Unsubscribe(std::string name);

// --- device, user, state ------------------------------------------------------------------
bool Device_IsOnline();
std::string Device_GetIp();
int User_GetCurrentMode();
// True when the controller's state allows what the mask names; with report true the
// operator is told why not.
bool StatusCheck(uint64_t mask, bool report);

// --- identity and versions ----------------------------------------------------------------
int System_GetRobotName(char* name128);
int Monitor_GetRcVersionNum(int& major, int& minor, int& patch);
int getRcVersionNum(int& major, int& minor, int& patch);
std::string Monitor_GetRCVersionName();

// --- positions, tools, work objects -------------------------------------------------------
// 0 or more is success.
int GetCurPos(int tool, int wobj, int& status, tagRobPos& pos, bool inWorld = false);
int GetCurJPos(tagJPos& pos);
int Tool_GetCurrentId();
int Wobj_GetParam(int number, _WobjData_& data);

// --- robot and mechanical units -----------------------------------------------------------
int RobotArm_AxisCount();
bool Monitor_GetAxisPositiveLimit(double* eight);
bool Monitor_GetAxisNegativeLimit(double* eight);
int Monitor_GetRobotMechUnitAxisNumber();
int MechUnit_ReadConfigAndCalibData();
void MechUnit_GetData(_MECH_UNITS_CFG_DATA_* cfg, _MECH_UNITS_CALIB_DATA_* calib);
int MechUnit_ReadIndAxisInUsing(unsigned char* flags, int& count);
int RCConfig_ReadCommunicationMode(int& mode, int& sub);

// --- motion of vision calibration ---------------------------------------------------------
bool Motion_MoveToPtInVC(const tagJPos& target);
bool Motion_IsMovingFinished();
bool Motion_StopMovingInVC();
bool Motion_JointMoveToPointStart(const tagJPos& target);
bool Motion_MoveToPointStop(bool stop);
void Motion_SetIsVisionCalibrating(bool on);
bool Motion_GetIsVisionCalibrating();   // any thread

} // namespace Technology
