/*
 * Looks up one INI value by scanning the text once, front to back. The file reader fetches a
 * bounded start of the file and hands it to the text search, which goes from header to header and
 * through the lines of each matching section. A section without the key does not end the search: a
 * later matching one may still supply it.
 */
#include "IniReader.h"

#include "ConfigFile.h"

#include <cctype>

namespace Pendara {
namespace {

constexpr std::size_t kMaxFileChars = 16383;
constexpr std::size_t kMaxValueBytes = 255;

// A name as written in the file matches when the request begins with it.
bool matchesPrefix(const std::string& written, const std::string& requested)
{
    // A written "Ver" matches a requested "Version", but not the reverse; an empty written name
    // matches every request.
    return written.size() <= requested.size() && requested.compare(0, written.size(), written) == 0;
}

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

std::size_t findHeader(const std::string& text, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        // A bracket in the middle of a line, as in "a=[x]", opens no section.
        if (text[i] == '[' && (i == 0 || isLineEnd(text[i - 1])))
            return i;
    }
    return std::string::npos;
}

} // namespace

std::string findIniValue(const std::string& rawText, const std::string& section,
                         const std::string& key, const std::string& defaultValue)
{
    // Text after the first NUL is ignored; without one, find gives npos and the whole text is
    // kept.
    const std::string text = rawText.substr(0, rawText.find('\0'));
    std::size_t pos = 0;
    while (true) {
        const std::size_t header = findHeader(text, pos);
        if (header == std::string::npos)
            return defaultValue;
        std::size_t close = text.find(']', header + 1);
        const std::size_t nameEnd = close == std::string::npos ? text.size() : close;
        if (!matchesPrefix(text.substr(header + 1, nameEnd - header - 1), section)) {
            pos = header + 1;
            continue;
        }
        std::size_t p = close == std::string::npos ? text.size() : close + 1;
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
            ++p;
        while (p < text.size() && text[p] != '[') {
            std::size_t end = p;
            while (end < text.size() && !isLineEnd(text[end]))
                ++end;
            const std::string line = text.substr(p, end - p);
            // Only one line-end character is skipped, so CRLF yields an extra empty line, which is
            // passed over below.
            p = end < text.size() ? end + 1 : end;
            if (line.empty() || line[0] == ';')
                continue;
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            // For "Version=1.2" eq is 7 and "1.2" is returned. Spaces around it stay, and
            // "Version=" gives an empty string, not the default.
            if (matchesPrefix(line.substr(0, eq), key))
                return line.substr(eq + 1, kMaxValueBytes);
        }
        pos = p;
    }
}

std::string readIniValue(const std::string& section, const std::string& key,
                         const std::string& defaultValue, const std::string& path)
{
    // A regular file only, and only its first characters: a FIFO or a device in its place
    // must not hold up the start.
    const ReadResult read = readRegularFile(QString::fromStdString(path), kMaxFileChars, true);
    if (read.status != ReadStatus::Ok)
        return defaultValue;
    return findIniValue(read.data.toStdString(), section, key, defaultValue);
}

} // namespace Pendara
