#pragma once

// Test control of the simulated controller's conveyor side: the command and bulk records it
// received, the events of the model library's event service, and the belts' motion.  System
// code never includes this header.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {
namespace conveyor {

enum class RecordKind { Command, BulkRead, BulkWrite };

// One exchange as the controller saw it: the request bytes as they arrived and the result.
struct Exchange {
    RecordKind kind = RecordKind::Command;
    uint16_t id = 0;
    std::vector<uint8_t> request;   // 134 bytes (command) or 880 bytes (bulk)
    int result = 0;
    int64_t msecs = 0;              // simulator clock (nowMs) when it arrived
};

std::vector<Exchange> exchanges();
std::vector<Exchange> exchanges(uint16_t id);
void clearExchanges();

// Codes the controller side answers with.
enum Code : int {
    UnknownId = 0x2001,         // no handler for the id
    BadRequest = 0x2002,        // the request does not follow the id's layout
    BadBelt = 0x2003,           // belt index out of range
    FileMissing = 0x2004,       // group commit without an uploaded belt file
    FileDamaged = 0x2005,       // group commit with a file whose header or CRC is wrong
    Offline = 0x2006,           // the controller is not connected
    CameraUnreachable = 0x2101, // 1559 connect: the camera's address does not answer
    CameraNotConnected = 0x2102,// 1559 send: no camera link, or the camera closed it
};

// The simulator clock in milliseconds (the clock of the belt encoders).
int64_t nowMs();
// The belt's encoder position now.
int64_t encoderPosition(int belt);
// Sets the belt running at `countsPerSecond` from its current position.
void setBeltSpeed(int belt, double countsPerSecond);
// The detection sensor fires: the current position is latched, the trigger counted and a
// workpiece queued (at most ten kept).
void triggerSensor(int belt);

// Fires an event of the model library's event service by name with a copy of `payload`;
// the callbacks run on the event thread.  State changes fire their own events.
void fireEvent(const std::string& name, const std::vector<uint8_t>& payload = {});
// Waits until every event fired so far has been delivered.  False on time-out.
bool flushEvents(int timeoutMs = 5000);
// Events delivered so far, by name, oldest first.
std::vector<std::string> deliveredEvents();
void clearDeliveredEvents();

// Fires the vision monitor event of the master or slave side with the state's items again
// (a change of the items in the state fires it by itself).
void pushMonitorData(bool master);

} // namespace conveyor
} // namespace sim
