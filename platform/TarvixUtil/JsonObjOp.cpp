/*
 * Reads typed values out of cJSON trees and moves whole trees between files and memory. The
 * integer getters share one template that finds the key, checks the JSON type, then the range, and
 * stores the result last. The bool, double and string getters keep the same order, so a failed
 * read leaves the caller's default in place. Nothing is kept between calls.
 */
#include <TarvixUtil/JsonObjOp.h>

#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Serializers.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>

namespace TarvixUtil {

namespace {
const cJSON* child(const cJSON* object, const char* key)
{
    if (!object || !key || !cJSON_IsObject(object))
        return nullptr;
    // With a duplicated key the first one wins, since cJSON walks the members in order.
    return cJSON_GetObjectItemCaseSensitive(object, key);
}

template <typename T>
int getInteger(const cJSON* object, const char* key, T& out)
{
    const cJSON* item = child(object, key);
    if (!item)
        return JsonObjOp::Missing;
    if (!cJSON_IsNumber(item))
        return JsonObjOp::WrongType;
    // Truncating before the range test admits fractions just past a limit: for int8_t 127.9
    // becomes 127 and is stored, while 128 is out of range.
    const double v = std::trunc(item->valuedouble);
    // Bounds as doubles: the largest long long is not exact in a double, so compare with
    // 2^63 exclusive.
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    // digits leaves out the sign bit, so this is max + 1: 128 for int8_t, 256 for uint8_t.
    const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
    // NaN compares false with both bounds and needs its own test; without these checks the cast
    // below would be undefined.
    if (std::isnan(v) || v < lo || v >= hi)
        return JsonObjOp::OutOfRange;
    out = static_cast<T>(v);
    return JsonObjOp::Ok;
}
} // namespace

void JsonObjOp::JsonDelete(cJSON* tree)
{
    if (tree)
        cJSON_Delete(tree);
}

cJSON* JsonObjOp::FileToObj(const std::string& path)
{
    std::string text;
    if (!ReadAllTextFromFile(path, text, MaxFileBytes))
        return nullptr;
    return StrSerJson::FromStr(text);
}

int JsonObjOp::ObjToFile(const cJSON* tree, const std::string& path)
{
    if (!tree)
        return -1;
    const std::string text = StrSerJson::ToStr(tree);
    // Tested before the write, so a tree that cannot be printed leaves an existing file untouched.
    if (text.empty())
        return -2;
    return WriteAllTextToFile(path, text) ? 0 : -3;
}

int JsonObjOp::GetChildByInt32(const cJSON* object, const char* key, int32_t& out)
{
    return getInteger(object, key, out);
}

int JsonObjOp::GetChildByInt16(const cJSON* object, const char* key, int16_t& out)
{
    return getInteger(object, key, out);
}

int JsonObjOp::GetChildByInt8(const cJSON* object, const char* key, int8_t& out)
{
    return getInteger(object, key, out);
}

int JsonObjOp::GetChildByUInt8(const cJSON* object, const char* key, uint8_t& out)
{
    return getInteger(object, key, out);
}

int JsonObjOp::GetChildByLongLong(const cJSON* object, const char* key, long long& out)
{
    return getInteger(object, key, out);
}

int JsonObjOp::GetChildByBool(const cJSON* object, const char* key, bool& out)
{
    const cJSON* item = child(object, key);
    if (!item)
        return Missing;
    // Only true and false pass; the numbers 0 and 1 are WrongType.
    if (!cJSON_IsBool(item))
        return WrongType;
    out = cJSON_IsTrue(item);
    return Ok;
}

int JsonObjOp::GetChildByDouble(const cJSON* object, const char* key, double& out)
{
    const cJSON* item = child(object, key);
    if (!item)
        return Missing;
    return GetDouble(item, out);
}

int JsonObjOp::GetChildByString(const cJSON* object, const char* key, std::string& out)
{
    const cJSON* item = child(object, key);
    if (!item)
        return Missing;
    if (!cJSON_IsString(item) || !item->valuestring)
        return WrongType;
    out = item->valuestring;
    return Ok;
}

int JsonObjOp::GetDouble(const cJSON* item, double& out)
{
    if (!item)
        return Missing;
    if (!cJSON_IsNumber(item))
        return WrongType;
    // A number beyond the double range (1e400) parses as infinity: no value of any field.
    if (!std::isfinite(item->valuedouble))
        return OutOfRange;
    out = item->valuedouble;
    return Ok;
}

} // namespace TarvixUtil
