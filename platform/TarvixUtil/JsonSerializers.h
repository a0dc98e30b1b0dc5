#pragma once
// JSON forms of the controller's joint-position and work-object records, as the
// configuration files carry them:
//   tagJPos     {"Joint": [8 numbers], "Ext": [6 numbers]}
//   _WobjData_  {"RobHold": 0/1, "UFProg": 0/1, "Reserved": [18 numbers],
//                "UFrame": [6 numbers], "OFrame": [6 numbers]}
// ToJson returns a new tree (free with JsonObjOp::JsonDelete), null when out of memory.
// FromJson returns 0 and fills the record only when every key is present and valid;
// otherwise the record is left as it was.

#include <TarvixUtil/MotionRecords.h>

struct cJSON;

namespace TarvixUtil {

class JsonSerJPos
{
public:
    static cJSON* ToJson(const tagJPos& pos);
    static int FromJson(const cJSON* json, tagJPos& pos);
};

class JsonSerWobjData
{
public:
    static cJSON* ToJson(const _WobjData_& wobj);
    static int FromJson(const cJSON* json, _WobjData_& wobj);
};

} // namespace TarvixUtil
