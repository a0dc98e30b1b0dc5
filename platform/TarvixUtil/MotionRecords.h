#pragma once
// Joint-position and work-object records as the controller's model library exchanges them
// (byte-exact, little-endian).  The JSON serialisers of this library read and write them;
// the model library's own header uses these same definitions.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

// Joint position: robot joints J1..J8 (J1..J6 first), then six external axes.
struct tagJPos
{
    double Joint[8];
    double Ext[6];
};

// Work object.
struct _WobjData_
{
    uint8_t RobHold;      // non-zero: the work object is held by the robot
    uint8_t UFProg;       // 0: movable
    uint8_t Reserved[18]; // bytes 2..19, passed through
    double UFrame[6];     // user frame x, y, z, a, b, c
    double OFrame[6];     // object frame
};

#pragma pack(pop)

static_assert(sizeof(tagJPos) == 112, "tagJPos is 14 doubles");
static_assert(offsetof(tagJPos, Ext) == 64, "external axes follow the eight joints");
static_assert(sizeof(_WobjData_) == 116, "_WobjData_ is 116 bytes");
static_assert(offsetof(_WobjData_, UFrame) == 20, "user frame at byte 20");
static_assert(offsetof(_WobjData_, OFrame) == 68, "object frame at byte 68");
