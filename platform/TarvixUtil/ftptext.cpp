/*
 * Turns FTP text into checked values and plain strings: host and path arguments before they are
 * used, server answers and listings after they arrive. ReplyReader is the one piece that keeps
 * state between calls: raw bytes go in through add(), and take() hands out an answer whose text
 * starts with the three-digit code, which the answer parsers below rely on for their fixed
 * offsets. The listing functions work on lines already split by parseLines and share
 * isLongListingLine to tell LIST output from bare names. Malformed input gives -1, false or an
 * empty result, and digits are counted before conversion so that no number overflows.
 */
#include "ftptext_p.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace TarvixUtil {
namespace ftp {
namespace detail {

bool isPlainHost(const std::string& host)
{
    // 253 characters is the longest DNS name in text form.
    if (host.empty() || host.size() > 253)
        return false;
    for (unsigned char c : host) {
        // Brackets, '%', '/', '@' and spaces all fail here, so "[::1]" or an address with a zone
        // is refused while "::1" passes.
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':'))
            return false;
    }
    return true;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    // The prefix alone is not enough: "127.example.org" is an ordinary name, and the loop below
    // turns it down at its first letter. "127.1" fails on its single dot.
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
    // The length 3 is needed: built from the literal alone, the string would end at the NUL and
    // the search would miss that byte.
    return path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::vector<std::string> parseLines(const std::string& data)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        // The last line may lack its line end. It is taken up to the end of the data, and start
        // then lands past the end and stops the loop.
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
        // Checked after the prefix is cut, so "folder/" (now empty) and "folder/.." are dropped
        // too.
        if (line.empty() || line == "." || line == "..")
            continue;
        names.push_back(line);
    }
    return names;
}

bool isLongListingLine(const std::string& line)
{
    // Checks the index first, so the DOS test below can probe a line of any length.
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
        // The separator in front keeps "data.txt" from matching "a.txt". A space counts as one
        // only in a long line; in a bare list it is part of the name, so "my a.txt" is a different
        // file.
        const bool longEnd = isLong && (endsWith(line, " " + name) || endsWith(line, "/" + name));
        if (line == name || endsWith(line, "/" + name) || longEnd)
            m.listed = true;
        // A DOS line starts with a digit, so it can set listed but never regularFile.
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
    // Text after the digits is ignored: "213 88962 bytes" gives 88962.
    const std::string digits = answer.substr(4, end == std::string::npos ? std::string::npos : end - 4);
    // Eighteen digits always fit a long long, so stoll cannot throw.
    if (digits.empty() || digits.size() > 18)
        return -1;
    return std::stoll(digits);
}

int epsvPort(const std::string& answer)
{
    // "(|||port|)", the three delimiters alike.
    const std::size_t open = answer.find('(');
    // At least five characters from the parenthesis on make the reads up to open + 3 and the
    // search from open + 4 stay inside the answer.
    if (open == std::string::npos || answer.size() - open < 5)
        return -1;
    const char d = answer[open + 1];
    if (answer[open + 2] != d || answer[open + 3] != d)
        return -1;
    const std::size_t end = answer.find(d, open + 4);
    if (end == std::string::npos)
        return -1;
    // For "(|||6446|)" this is what lies between the third and the fourth delimiter: "6446".
    const std::string digits = answer.substr(open + 4, end - open - 4);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int port = std::atoi(digits.c_str());
    return port > 0 && port < 65536 ? port : -1;
}

int pasvPort(const std::string& answer)
{
    // Starts behind the code, whose digits would otherwise be read as the first number. Whatever
    // precedes the first digit is skipped, so the parenthesis is not required.
    std::size_t at = 4;
    while (at < answer.size() && !std::isdigit(static_cast<unsigned char>(answer[at])))
        ++at;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        // At most three digits a number: no overflow, nothing past the answer's end.
        std::size_t digits = 0;
        int n = 0;
        // A fourth digit is read only so that the check below can refuse the number; n stays at
        // 9999 or less.
        while (at < answer.size() && std::isdigit(static_cast<unsigned char>(answer[at])) && digits < 4) {
            n = n * 10 + (answer[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || n > 255)
            return -1;
        numbers[i] = n;
        if (i < 5) {
            if (at >= answer.size() || answer[at] != ',')
                return -1;
            ++at;
        }
    }
    // "(192,168,1,2,25,46)" gives 25 * 256 + 46 = 6446. With both numbers at most 255 the result
    // cannot pass 65535, so only 0 needs refusing.
    const int port = numbers[4] * 256 + numbers[5];
    return port > 0 ? port : -1;
}

long long listedSize(const std::vector<std::string>& lines, const std::string& name)
{
    for (const std::string& line : lines) {
        // The length test comes before the subtraction, which would wrap around on a shorter line,
        // and leaves at least one character for the head.
        if (name.empty() || line.size() <= name.size() + 1 || !isLongListingLine(line)
            || line.compare(line.size() - name.size() - 1, std::string::npos, " " + name) != 0)
            continue;
        // The fields before the name.
        std::vector<std::string> fields;
        const std::string head = line.substr(0, line.size() - name.size() - 1);
        std::size_t at = 0;
        while (at < head.size()) {
            const std::size_t start = head.find_first_not_of(' ', at);
            if (start == std::string::npos)
                break;
            const std::size_t end = std::min(head.find(' ', start), head.size());
            fields.push_back(head.substr(start, end - start));
            at = end;
        }
        const bool dos = std::isdigit(static_cast<unsigned char>(line[0])) != 0;
        if (!dos && line[0] != '-')
            continue; // a folder, a link: not a plain file
        // Unix: permissions, links, owner, group (either may be missing), size, three date fields.
        if (fields.size() < (dos ? 3u : 5u))
            continue;
        // Counting from the end makes a missing owner or group harmless: "-rw-r--r-- 1 ftp ftp
        // 88962 Dec 16 07:00" has eight fields and the size at index 4; without the group it has
        // seven and the size at index 3. A DOS folder has "<DIR>" here and fails the digit check.
        const std::string& size = dos ? fields.back() : fields[fields.size() - 4];
        if (size.empty() || size.size() > 18 || size.find_first_not_of("0123456789") != std::string::npos)
            continue;
        return std::stoll(size);
    }
    return -1;
}

void ReplyReader::add(const char* data, std::size_t size)
{
    std::size_t at = 0;
    if (m_dropping) {
        const void* end = std::memchr(data, '\n', size);
        if (!end)
            return;
        // Points at the line end, not behind it: the '\n' must still be appended to close the
        // shortened line kept in m_inbox.
        at = static_cast<std::size_t>(static_cast<const char*>(end) - data);
        m_dropping = false;
    }
    m_inbox.append(data + at, size - at);
    const std::size_t lastEnd = m_inbox.rfind('\n');
    const std::size_t open = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    // Only the unfinished last line is cut here. Complete lines before it stay whole until take()
    // shortens them.
    if (m_inbox.size() - open > maxLine) {
        m_inbox.resize(open + maxLine);
        m_dropping = true;
    }
}

// False means either that more bytes are needed or that the reader has overflowed; overflowed()
// tells which. A multi-line reply begun in one call is continued in the next through m_partial,
// m_first and m_lines.
bool ReplyReader::take(answer& reply, const std::function<void(const std::string&)>& seen)
{
    auto textOf = [](const std::string& line) { return line.size() > 4 ? line.substr(4) : std::string(); };
    while (!m_overflowed) {
        const std::size_t end = m_inbox.find('\n');
        if (end == std::string::npos)
            return false;
        std::string line = m_inbox.substr(0, end);
        m_inbox.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > maxLine)
            line.resize(maxLine);
        if (seen)
            seen(line);
        if (++m_lines > maxLines) {
            m_overflowed = true;
            return false;
        }
        // A reply's code starts with 1 to 5; "000" would pass for the client's own "no answer".
        const bool coded = line.size() >= 3 && line[0] >= '1' && line[0] <= '5'
                           && std::isdigit(static_cast<unsigned char>(line[1]))
                           && std::isdigit(static_cast<unsigned char>(line[2]))
                           && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        const int code = coded ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : 0;
        std::string reason = line;
        if (m_partial == 0) {
            if (!coded)
                continue; // not a reply: nothing was asked for it
            if (line.size() > 3 && line[3] == '-') {
                m_partial = code;
                m_first = textOf(line);
                continue;
            }
        } else if (!coded || code != m_partial || (line.size() > 3 && line[3] == '-')) {
            // Only the opening code without a hyphen ends the reply: inside "230-", neither "220
            // text" nor another "230-text" does.
            continue; // the text of a multi-line reply
        } else {
            const std::string last = textOf(line);
            // "230-Welcome" closed by "230 Logged in" gives "230 Welcome; Logged in"; an empty or
            // identical last text adds nothing.
            reason = line.substr(0, 3) + " " + m_first;
            if (m_first.empty())
                reason = line;
            else if (!last.empty() && last != m_first)
                reason += "; " + last;
        }
        m_partial = 0;
        m_lines = 0;
        m_first.clear();
        reply = answer{code, line, reason};
        return true;
    }
    return false;
}

// Half a line or half a reply left behind would be joined to whatever add() brings next, so all
// the state goes together.
void ReplyReader::clear()
{
    m_inbox.clear();
    m_dropping = false;
    m_partial = 0;
    m_lines = 0;
    m_first.clear();
    m_overflowed = false;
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
        // A doubled quote stands for one quote in the path, so "/a ""b""" yields /a "b"; a single
        // one ends it.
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
        // The verb matches in any case and is kept as sent, and everything behind it goes: "pass
        // abc" becomes "pass ****", which does not show the length either.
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
    // A fifteenth digit means the fields are not where the offsets below expect them. A fraction
    // such as ".123" passes and is ignored.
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
    // timegm would quietly carry such values over, month 13 into the next January, instead of
    // failing. Second 60 is allowed for a leap second.
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59
        || t.tm_sec > 60)
        return -1;
    const time_t seconds = timegm(&t);
    // Times before 1970 are reported as -1 too, so a negative result has one meaning.
    return seconds < 0 ? -1 : static_cast<long long>(seconds);
}

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
