#pragma once

// Entry points of the simulated controller for the model library's stand-in: the command
// and bulk exchanges and the event service.  System code never includes this header.

#include <Techora/Technology.h>

#include <functional>
#include <string>

namespace sim {
namespace conveyor {

// The controller handles the record in place: it validates the request, records its bytes
// and writes the reply into the same record.  0, or the controller's code.
int handleCommand(void* record134);
int handleBulkRead(void* record880);
int handleBulkWrite(void* record880);

// The event service: callbacks run on its own thread, one event after another.
using EventCallback = std::function<void(void*)>;
int subscribe(const std::string& name, EventCallback callback, void* user);
// Removes the name's subscriptions; when one of them is running on the event thread, waits
// until it has returned (unless called from that callback itself).
int unsubscribe(const std::string& name);

} // namespace conveyor
} // namespace sim

// The model library's queries and motion calls, answered from the state (their names in the
// call log and for scripts are "Technology::<function>").

namespace sim {
namespace model {
bool deviceIsOnline();
std::string deviceIp();
int userMode();
bool statusCheck(uint64_t mask, bool report);
int robotName(char* name128);
int rcVersion(int& major, int& minor, int& patch);
std::string rcVersionName();
int curPos(int tool, int wobj, int& status, tagRobPos& pos);
int curJPos(tagJPos& pos);
int toolId();
int wobjParam(int number, _WobjData_& data);
int axisCount();
bool axisLimit(bool positive, double* eight);
int mechUnitAxisNumber();
int readMechUnitData();
void mechUnitData(_MECH_UNITS_CFG_DATA_* cfg, _MECH_UNITS_CALIB_DATA_* calib);
int indAxisInUse(unsigned char* flags, int& count);
int communicationMode(int& mode, int& sub);
bool moveStart(const tagJPos& target, const char* name);
bool moveFinished();
bool moveStop(const char* name);
void setVisionCalibrating(bool on);
bool visionCalibrating();
// The data service's readiness (Datrel).
bool dataServiceReady();
} // namespace model
} // namespace sim
