#include "ftptext_p.h"

#include <cctype>
#include <ctime>

namespace TarvixUtil {
namespace ftp {
namespace detail {

bool isPlainHost(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (unsigned char c : host) {
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':'))
            return false;
    }
    return true;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    if (host.compare(0, 4, "127.") != 0)
        return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

bool isSafePath(const std::string& path)
{
    return path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::vector<std::string> parseLines(const std::string& data)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> parseNameList(const std::string& data)
{
    std::vector<std::string> names;
    for (std::string& line : parseLines(data)) {
        // Many servers answer NLST of a folder with "folder/name"; names hold no '/'.
        const std::size_t slash = line.find_last_of('/');
        if (slash != std::string::npos)
            line.erase(0, slash + 1);
        if (line.empty() || line == "." || line == "..")
            continue;
        names.push_back(line);
    }
    return names;
}

bool isLongListingLine(const std::string& line)
{
    auto digit = [&](std::size_t i) { return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); };
    // Unix: a type letter and nine permission letters, then a space (or an ACL mark).
    if (line.size() > 11 && std::string("-dlbcpsD").find(line[0]) != std::string::npos) {
        bool permissions = true;
        for (std::size_t i = 1; i <= 9 && permissions; ++i)
            permissions = std::string("rwxsStTlL-").find(line[i]) != std::string::npos;
        if (permissions && (line[10] == ' ' || line[10] == '+' || line[10] == '@' || line[10] == '.'))
            return true;
    }
    // DOS / IIS: "12-16-26  07:00AM  <DIR> name" or "... 88962 name".
    return digit(0) && digit(1) && line.size() > 8 && (line[2] == '-' || line[2] == '/') && digit(3) && digit(4)
           && line.find(' ') != std::string::npos;
}

ListingMatch matchListing(const std::vector<std::string>& lines, const std::string& name)
{
    ListingMatch m;
    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const std::string& line : lines) {
        const bool isLong = isLongListingLine(line);
        if (isLong)
            m.bareNames = false;
        const bool longEnd = isLong && (endsWith(line, " " + name) || endsWith(line, "/" + name));
        if (line == name || endsWith(line, "/" + name) || longEnd)
            m.listed = true;
        if (longEnd && line[0] == '-')
            m.regularFile = true;
    }
    return m;
}

long long parseSize(const std::string& answer)
{
    if (answer.size() < 5 || answer.compare(0, 4, "213 ") != 0)
        return -1;
    const std::size_t end = answer.find_first_not_of("0123456789", 4);
    const std::string digits = answer.substr(4, end == std::string::npos ? std::string::npos : end - 4);
    if (digits.empty() || digits.size() > 18)
        return -1;
    return std::stoll(digits);
}

std::string quotedPath(const std::string& answer)
{
    const std::size_t open = answer.find('"');
    if (open == std::string::npos)
        return std::string();
    std::string path;
    for (std::size_t i = open + 1; i < answer.size(); ++i) {
        if (answer[i] != '"') {
            path += answer[i];
            continue;
        }
        if (i + 1 < answer.size() && answer[i + 1] == '"') {
            path += '"';
            ++i;
            continue;
        }
        return path;
    }
    return std::string(); // no closing quote
}

std::string maskSecret(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (line.size() >= i + 4) {
        std::string verb = line.substr(i, 4);
        for (char& c : verb)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (verb == "PASS" || verb == "ACCT")
            return line.substr(0, i + 4) + " ****";
    }
    return line;
}

long long parseModificationTime(const std::string& answer)
{
    // "213 YYYYMMDDHHMMSS", some servers with a fraction after it: the time in UTC.
    if (answer.size() < 18 || answer.compare(0, 4, "213 ") != 0)
        return -1;
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        const unsigned char c = static_cast<unsigned char>(answer[4 + i]);
        if (!std::isdigit(c))
            return -1;
        digits[i] = c - '0';
    }
    if (answer.size() > 18 && std::isdigit(static_cast<unsigned char>(answer[18])))
        return -1;
    const auto number = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i)
            n = n * 10 + digits[i];
        return n;
    };
    std::tm t{};
    t.tm_year = number(0, 4) - 1900;
    t.tm_mon = number(4, 2) - 1;
    t.tm_mday = number(6, 2);
    t.tm_hour = number(8, 2);
    t.tm_min = number(10, 2);
    t.tm_sec = number(12, 2);
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59
        || t.tm_sec > 60)
        return -1;
    const time_t seconds = timegm(&t);
    return seconds < 0 ? -1 : static_cast<long long>(seconds);
}

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
