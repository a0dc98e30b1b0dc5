#pragma once
// Typed reading of cJSON trees and JSON files.
//
// The GetChildBy... getters return 0 when the value was found and stored in `out`; any other
// result leaves `out` as it was: 1 the key is absent (or the object is null), 2 the value
// has the wrong JSON type, 3 the number lies outside the target type's range (for a double:
// it is not finite).  Numbers are truncated toward zero for the integer types.

#include <cstddef>
#include <cstdint>
#include <string>

struct cJSON;

namespace TarvixUtil {

class JsonObjOp
{
public:
    enum Result { Ok = 0, Missing = 1, WrongType = 2, OutOfRange = 3 };

    static void JsonDelete(cJSON* tree); // null allowed

    // The largest file FileToObj reads: far above any configuration file.
    static constexpr std::size_t MaxFileBytes = 4 * 1024 * 1024;

    // Reads and parses a file; null when it cannot be read, is larger than MaxFileBytes or
    // is no JSON.  String bytes pass through as they are (non-UTF-8 texts included).
    static cJSON* FileToObj(const std::string& path);
    // Writes the tree as formatted JSON, replacing the file; 0, or negative on failure
    // (-1 no tree, -2 not printable, -3 not written).
    static int ObjToFile(const cJSON* tree, const std::string& path);

    static int GetChildByInt32(const cJSON* object, const char* key, int32_t& out);
    static int GetChildByInt16(const cJSON* object, const char* key, int16_t& out);
    static int GetChildByInt8(const cJSON* object, const char* key, int8_t& out);
    static int GetChildByUInt8(const cJSON* object, const char* key, uint8_t& out);
    static int GetChildByBool(const cJSON* object, const char* key, bool& out);
    static int GetChildByDouble(const cJSON* object, const char* key, double& out);
    static int GetChildByLongLong(const cJSON* object, const char* key, long long& out);
    static int GetChildByString(const cJSON* object, const char* key, std::string& out);

    // The number of an item itself (an array element); 1 null item, 2 not a number.
    static int GetDouble(const cJSON* item, double& out);
};

} // namespace TarvixUtil
