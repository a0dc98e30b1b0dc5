#include <TarvixUtil/Serializers.h>

#include <cjson/cJSON.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace TarvixUtil {

namespace {
const char kEnd[] = "EndFileInfo\r\n";

std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

// Unsigned value of at most `max`, decimal or (with `hex`) hexadecimal; false otherwise.
bool parseUnsigned(const std::string& text, unsigned long max, bool hex, unsigned long& out)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    out = static_cast<unsigned long>(v);
    return true;
}

// Turns every number below `item` (and its siblings) into raw text that reads back as
// exactly the same double; independent of the process locale.  False on a number that is
// not finite: JSON has no text for it (cJSON would print null, which no reader takes back).
bool exactNumbers(cJSON* item)
{
    for (; item; item = item->next) {
        if (cJSON_IsNumber(item)) {
            if (!std::isfinite(item->valuedouble))
                return false;
            char buffer[64];
            const auto r = std::to_chars(buffer, buffer + sizeof(buffer), item->valuedouble);
            if (r.ec != std::errc())
                return false;
            const std::size_t size = static_cast<std::size_t>(r.ptr - buffer);
            char* raw = static_cast<char*>(cJSON_malloc(size + 1));
            if (!raw)
                return false;
            std::memcpy(raw, buffer, size);
            raw[size] = '\0';
            item->type = cJSON_Raw;
            item->valuestring = raw;
        }
        if (item->child && !exactNumbers(item->child))
            return false;
    }
    return true;
}

// True when every number below `item` (and its siblings) is finite.
bool finiteNumbers(const cJSON* item)
{
    for (; item; item = item->next) {
        if (cJSON_IsNumber(item) && !std::isfinite(item->valuedouble))
            return false;
        if (item->child && !finiteNumbers(item->child))
            return false;
    }
    return true;
}

void line(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}
} // namespace

std::string StrSerFileInfo::ToStr(const tagFileInfo& info)
{
    char crc[9];
    std::snprintf(crc, sizeof(crc), "%08X", static_cast<unsigned>(info.Crc));
    std::string out;
    line(out, "FileName", escape(info.FileName));
    line(out, "MajorVersion", std::to_string(info.MajorVersion));
    line(out, "MinorVersion", std::to_string(info.MinorVersion));
    line(out, "SoftwareTag", escape(info.SoftwareTag));
    line(out, "RobotName", escape(info.RobotName));
    line(out, "Time", escape(info.Time));
    line(out, "Flag", std::to_string(info.Flag));
    line(out, "Crc", crc);
    line(out, "CrcValid", std::to_string(info.CrcValid));
    out += kEnd;
    return out;
}

tagFileInfo StrSerFileInfo::FromStr(const std::string& wholeFileText)
{
    tagFileInfo info;
    std::size_t start = 0;
    while (start < wholeFileText.size()) {
        const std::size_t end = wholeFileText.find("\r\n", start);
        if (end == std::string::npos)
            break;
        const std::string text = wholeFileText.substr(start, end - start);
        start = end + 2;
        if (text == "EndFileInfo")
            break;
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = text.substr(0, eq);
        const std::string value = text.substr(eq + 1);
        unsigned long n = 0;
        if (key == "FileName")
            info.FileName = unescape(value);
        else if (key == "MajorVersion" && parseUnsigned(value, 0xFFFF, false, n))
            info.MajorVersion = static_cast<uint16_t>(n);
        else if (key == "MinorVersion" && parseUnsigned(value, 0xFFFF, false, n))
            info.MinorVersion = static_cast<uint16_t>(n);
        else if (key == "SoftwareTag")
            info.SoftwareTag = unescape(value);
        else if (key == "RobotName")
            info.RobotName = unescape(value);
        else if (key == "Time")
            info.Time = unescape(value);
        else if (key == "Flag" && parseUnsigned(value, 0xFF, false, n))
            info.Flag = static_cast<uint8_t>(n);
        else if (key == "Crc" && value.size() <= 8 && parseUnsigned(value, 0xFFFFFFFFul, true, n))
            info.Crc = static_cast<uint32_t>(n);
        else if (key == "CrcValid" && parseUnsigned(value, 0xFF, false, n))
            info.CrcValid = static_cast<uint8_t>(n);
    }
    return info;
}

void StrSerTime::ToStr(std::string& out)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    out = text;
}

std::string StrSerJson::ToStr(const cJSON* tree)
{
    if (!tree)
        return std::string();
    // cJSON prints numbers with 15 significant digits when that comes within an epsilon of
    // the value, so values would not read back bit for bit.  Print a copy whose numbers are
    // replaced by their shortest exact text.
    cJSON* copy = cJSON_Duplicate(tree, 1);
    if (!copy || !exactNumbers(copy)) {
        cJSON_Delete(copy);
        return std::string();
    }
    char* text = cJSON_Print(copy);
    cJSON_Delete(copy);
    if (!text)
        return std::string();
    std::string out(text);
    cJSON_free(text);
    return out;
}

cJSON* StrSerJson::FromStr(const std::string& text)
{
    // Whole text only: "{} junk" and a text cut by a NUL byte are no JSON.
    const char* end = nullptr;
    cJSON* tree = cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, &end, 1);
    // A number beyond the double range (1e400) would read as infinity and be written back
    // as null: such a text is refused whole.
    if (tree && (end != text.c_str() + text.size() || !finiteNumbers(tree))) {
        cJSON_Delete(tree);
        return nullptr;
    }
    return tree;
}

} // namespace TarvixUtil
