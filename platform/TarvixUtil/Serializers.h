#pragma once
// Serialisers of the configuration files exchanged with the controller: a text header of
// "Key=Value" lines ending with the line "EndFileInfo\r\n", directly followed by the JSON
// text whose CRC-32 the header carries.

#include <cstdint>
#include <string>

struct cJSON;

namespace TarvixUtil {

struct tagFileInfo
{
    std::string FileName;
    uint16_t MajorVersion = 0;
    uint16_t MinorVersion = 0;
    std::string SoftwareTag;
    std::string RobotName;
    std::string Time;
    uint8_t Flag = 0;
    uint32_t Crc = 0;
    uint8_t CrcValid = 0;
};

class StrSerFileInfo
{
public:
    // The header text: one line "Key=Value\r\n" per field, then "EndFileInfo\r\n".
    // Backslash, CR and LF in texts are escaped, so no value can end the header early.
    static std::string ToStr(const tagFileInfo& info);
    // Parses the header at the start of a whole file text; fields it cannot read keep their
    // defaults (0, empty).
    static tagFileInfo FromStr(const std::string& wholeFileText);
};

class StrSerTime
{
public:
    // The current local time as "yyyy-MM-dd hh:mm:ss".
    static void ToStr(std::string& out);
};

class StrSerJson
{
public:
    // Formatted JSON text of the tree ("" for a null tree, or one holding a number that is
    // not finite, which JSON cannot carry).
    static std::string ToStr(const cJSON* tree);
    // The parsed tree, or null when the text is no JSON or holds a number beyond the double
    // range.  Free it with JsonObjOp::JsonDelete.
    static cJSON* FromStr(const std::string& text);
};

} // namespace TarvixUtil
