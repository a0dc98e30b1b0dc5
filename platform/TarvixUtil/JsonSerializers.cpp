/*
 * Converts joint-position and work-object records to cJSON trees and back. Writing copies the
 * packed fields into aligned arrays, attaches them to a new object and ends in a helper that drops
 * the tree if a step failed. Reading collects the values in locals and touches the caller's record
 * only after the last check. Both directions must agree on key names and array lengths, because a
 * missing key or a short array rejects the whole record.
 */
#include <TarvixUtil/JsonSerializers.h>

#include <TarvixUtil/JsonObjOp.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <cstring>

namespace TarvixUtil {

namespace {
// Adds an array of `count` numbers under `key`; false when out of memory.
bool addNumbers(cJSON* object, const char* key, const double* values, int count)
{
    cJSON* array = cJSON_CreateDoubleArray(values, count);
    return array && cJSON_AddItemToObject(object, key, array);
}

// Reads exactly `count` numbers; false when the array is missing, shorter or not numeric.
bool readNumbers(const cJSON* object, const char* key, double* values, int count)
{
    const cJSON* array = cJSON_GetObjectItemCaseSensitive(object, key);
    // A missing key gives null, which is no array and ends here. A longer array passes and its
    // tail is ignored: of nine numbers under "Joint" the first eight are read.
    if (!cJSON_IsArray(array) || cJSON_GetArraySize(array) < count)
        return false;
    for (int i = 0; i < count; ++i) {
        // Elements before a bad one are already stored, so callers pass scratch arrays, not the
        // record.
        if (JsonObjOp::GetDouble(cJSON_GetArrayItem(array, i), values[i]) != 0)
            return false;
    }
    return true;
}

// The records are packed to 4 bytes, so their doubles may sit at addresses that are not
// multiples of 8: they are copied bytewise to and from aligned arrays, never referenced.
template<int N>
struct Doubles {
    double values[N];
};

// N must match the field's length, as the field arrives untyped: copyOut<8> reads 64 bytes
// whatever it points at.
template<int N>
Doubles<N> copyOut(const void* field)
{
    Doubles<N> out;
    std::memcpy(out.values, field, sizeof(out.values));
    return out;
}

template<int N>
void copyIn(void* field, const Doubles<N>& in)
{
    std::memcpy(field, in.values, sizeof(in.values));
}

// Deleting the object also frees the arrays already attached to it.
cJSON* finish(cJSON* object, bool ok)
{
    if (ok)
        return object;
    cJSON_Delete(object);
    return nullptr;
}
} // namespace

cJSON* JsonSerJPos::ToJson(const tagJPos& pos)
{
    cJSON* object = cJSON_CreateObject();
    if (!object)
        return nullptr;
    const Doubles<8> joint = copyOut<8>(pos.Joint);
    const Doubles<6> ext = copyOut<6>(pos.Ext);
    return finish(object, addNumbers(object, "Joint", joint.values, 8)
                              && addNumbers(object, "Ext", ext.values, 6));
}

int JsonSerJPos::FromJson(const cJSON* json, tagJPos& pos)
{
    if (!cJSON_IsObject(json))
        return -1;
    Doubles<8> joint;
    Doubles<6> ext;
    if (!readNumbers(json, "Joint", joint.values, 8) || !readNumbers(json, "Ext", ext.values, 6))
        return -2;
    copyIn(pos.Joint, joint);
    copyIn(pos.Ext, ext);
    return 0;
}

cJSON* JsonSerWobjData::ToJson(const _WobjData_& wobj)
{
    cJSON* object = cJSON_CreateObject();
    if (!object)
        return nullptr;
    double reserved[18];
    for (int i = 0; i < 18; ++i)
        reserved[i] = wobj.Reserved[i];
    // Each copyOut temporary lives until the end of this whole statement, so the pointer to its
    // values stays valid during the call.
    const bool ok = cJSON_AddNumberToObject(object, "RobHold", wobj.RobHold)
        && cJSON_AddNumberToObject(object, "UFProg", wobj.UFProg)
        && addNumbers(object, "Reserved", reserved, 18)
        && addNumbers(object, "UFrame", copyOut<6>(wobj.UFrame).values, 6)
        && addNumbers(object, "OFrame", copyOut<6>(wobj.OFrame).values, 6);
    return finish(object, ok);
}

int JsonSerWobjData::FromJson(const cJSON* json, _WobjData_& wobj)
{
    if (!cJSON_IsObject(json))
        return -1;
    _WobjData_ read{};
    double reserved[18];
    Doubles<6> uframe;
    Doubles<6> oframe;
    if (JsonObjOp::GetChildByUInt8(json, "RobHold", read.RobHold) != 0
        || JsonObjOp::GetChildByUInt8(json, "UFProg", read.UFProg) != 0
        || !readNumbers(json, "Reserved", reserved, 18)
        || !readNumbers(json, "UFrame", uframe.values, 6)
        || !readNumbers(json, "OFrame", oframe.values, 6))
        return -2;
    copyIn(read.UFrame, uframe);
    copyIn(read.OFrame, oframe);
    for (int i = 0; i < 18; ++i) {
        // The range is tested before the cast, which would be undefined outside it. A fraction is
        // refused here, whereas RobHold and UFProg truncate 1.7 to 1.
        if (reserved[i] < 0 || reserved[i] > 255 || reserved[i] != std::trunc(reserved[i]))
            return -2;
        read.Reserved[i] = static_cast<uint8_t>(reserved[i]);
    }
    wobj = read;
    return 0;
}

} // namespace TarvixUtil
