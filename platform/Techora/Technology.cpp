// The model library on the simulated controller: every call is answered by it.

#include "Technology.h"

#include <Simulator/Conveyor/ControllerSide.h>
#include <Simulator/Vision/VisionSide.h>

namespace Technology {

// Forwards each call of the controller library to one of three simulator parts: conveyor for
// command records, bulk records and events, vision for the calibration moves, and model for the
// rest. Nothing is stored or checked here, so state, error codes and thread safety rest with the
// simulator. Arguments left unnamed, such as the channel of the record calls, are dropped before
// forwarding.
int Communication_UnRealCmdInfo(void* record, int) { return sim::conveyor::handleCommand(record); }
int Communication_Read_ExtraDataIo(void* record, int) { return sim::conveyor::handleBulkRead(record); }
int Communication_Write_ExtraDataIo(void* record, int) { return sim::conveyor::handleBulkWrite(record); }

// The callback arrives by value and is moved on, which spares a second copy of whatever it
// captured.
int Event_Subscribe(std::string name, std::function<void(void*)> callback, void* user)
{
    return sim::conveyor::subscribe(name, std::move(callback), user);
}

int Event_Unsubscribe(std::string name) { return sim::conveyor::unsubscribe(name); }

bool Device_IsOnline() { return sim::model::deviceIsOnline(); }
std::string Device_GetIp() { return sim::model::deviceIp(); }
int User_GetCurrentMode() { return sim::model::userMode(); }
bool StatusCheck(uint64_t mask, bool report) { return sim::model::statusCheck(mask, report); }

int System_GetRobotName(char* name128) { return sim::model::robotName(name128); }
int Monitor_GetRcVersionNum(int& major, int& minor, int& patch)
{
    return sim::model::rcVersion(major, minor, patch);
}
// Shares its source with Monitor_GetRcVersionNum, so both names report the same three numbers.
int getRcVersionNum(int& major, int& minor, int& patch)
{
    return sim::model::rcVersion(major, minor, patch);
}
std::string Monitor_GetRCVersionName() { return sim::model::rcVersionName(); }

// The last argument has no effect: true and false give the same position for a given tool and work
// object.
int GetCurPos(int tool, int wobj, int& status, tagRobPos& pos, bool)
{
    return sim::model::curPos(tool, wobj, status, pos);
}
int GetCurJPos(tagJPos& pos) { return sim::model::curJPos(pos); }
int Tool_GetCurrentId() { return sim::model::toolId(); }
int Wobj_GetParam(int number, _WobjData_& data) { return sim::model::wobjParam(number, data); }

int RobotArm_AxisCount() { return sim::model::axisCount(); }
// The flag picks the side: true asks for the upper limits, false for the lower ones.
bool Monitor_GetAxisPositiveLimit(double* eight) { return sim::model::axisLimit(true, eight); }
bool Monitor_GetAxisNegativeLimit(double* eight) { return sim::model::axisLimit(false, eight); }
int Monitor_GetRobotMechUnitAxisNumber() { return sim::model::mechUnitAxisNumber(); }
int MechUnit_ReadConfigAndCalibData() { return sim::model::readMechUnitData(); }
void MechUnit_GetData(_MECH_UNITS_CFG_DATA_* cfg, _MECH_UNITS_CALIB_DATA_* calib)
{
    sim::model::mechUnitData(cfg, calib);
}
int MechUnit_ReadIndAxisInUsing(unsigned char* flags, int& count)
{
    return sim::model::indAxisInUse(flags, count);
}
int RCConfig_ReadCommunicationMode(int& mode, int& sub) { return sim::model::communicationMode(mode, sub); }

bool Motion_MoveToPtInVC(const tagJPos& target) { return sim::vision::moveToPoint(target); }
bool Motion_IsMovingFinished() { return sim::vision::moveFinished(); }
bool Motion_StopMovingInVC() { return sim::vision::stopMove(); }
// Goes to the model, unlike Motion_MoveToPtInVC. The text is a plain literal, so renaming the
// function does not change it.
bool Motion_JointMoveToPointStart(const tagJPos& target)
{
    return sim::model::moveStart(target, "Technology::Motion_JointMoveToPointStart");
}
// Passing false stops the move just as true does.
bool Motion_MoveToPointStop(bool) { return sim::model::moveStop("Technology::Motion_MoveToPointStop"); }
void Motion_SetIsVisionCalibrating(bool on) { sim::model::setVisionCalibrating(on); }
bool Motion_GetIsVisionCalibrating() { return sim::model::visionCalibrating(); }

} // namespace Technology
