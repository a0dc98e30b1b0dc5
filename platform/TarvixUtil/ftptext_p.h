#pragma once
// What the FTP client checks, reads and writes as text: hosts, paths, replies, listings.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace TarvixUtil {
namespace ftp {
namespace detail {

// True for a plain host name or address (letters, digits, '.', '-', and ':' of an IPv6
// address): nothing that could name another host or a service.
bool isPlainHost(const std::string& host);

// True for 127.x.x.x, ::1 and localhost.
bool isLoopbackHost(const std::string& host);

// False for paths (and other command arguments) that could inject a command (CR, LF, NUL).
bool isSafePath(const std::string& path);

// Entry names from an NLST answer: one per line, line ends and any folder prefix removed,
// empty lines and "." / ".." dropped, the server's order kept.
std::vector<std::string> parseNameList(const std::string& data);

// Lines of a LIST answer, line ends removed, empty lines dropped.
std::vector<std::string> parseLines(const std::string& data);

// The time of an answer to MDTM ("213 YYYYMMDDHHMMSS", UTC) in seconds since the epoch;
// -1 for any other answer.
long long parseModificationTime(const std::string& answer);

// The size of an answer to SIZE ("213 88962"); -1 for any other answer.
long long parseSize(const std::string& answer);

// The port of an answer to EPSV ("229 Entering Extended Passive Mode (|||6446|)"), of one
// to PASV ("227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)"; its address is not used: the
// data connection goes to the server the control connection reached); -1 when there is no
// port from 1 to 65535 in it.
int epsvPort(const std::string& answer);
int pasvPort(const std::string& answer);

// The folder of an answer to PWD: '257 "/home/robot" is the current directory', a quote
// inside doubled; empty when there is none.
std::string quotedPath(const std::string& answer);

// A protocol line as it may be traced: the argument of PASS replaced by "****".
std::string maskSecret(const std::string& line);

// What the lines of a listing say about `name`: listed when a line is the name, ends in "/"
// and the name, or is a long line (as LIST gives, "-rw-r--r-- 1 ftp ftp 88962 Dec 16 07:00
// name", or a DOS-style one) that ends in a space and the name.  bareNames: no line is a
// long line, so a name missing from them is missing from the folder.
// regularFile: a Unix long line of a plain file ("-" first) ends in the name.
struct ListingMatch
{
    bool listed = false;
    bool regularFile = false;
    bool bareNames = true;
};
bool isLongListingLine(const std::string& line);
ListingMatch matchListing(const std::vector<std::string>& lines, const std::string& name);

// The size that a LIST line of a plain file called `name` gives (Unix: the field before
// the date, "-rw-r--r-- 1 ftp ftp 88962 Dec 16 07:00 name"; DOS: the field before the name,
// "12-16-26  07:00AM  88962 name"); -1 when no line gives one.
long long listedSize(const std::vector<std::string>& lines, const std::string& name);

// A server's reply: its code, its last line (what the parsers above read) and, for the
// operator and the refusal's kind, its reason: the text of a multi-line reply's first line,
// where servers give it, with its last line's when that says something else.
struct answer
{
    int code = 0;
    std::string text;
    std::string reason;
    bool preliminary() const { return code >= 100 && code < 200; }
    bool refusal() const { return code >= 400; }
};

// Splits what the control connection brings into replies ("123-first line", any lines,
// "123 last line", a code from 100 to 599; lines that come unasked and without such a code
// are skipped).  Bounded against a server that never ends a line or a reply: a line keeps
// its first maxLine bytes, and more than maxLines lines without a complete reply make the
// reader overflowed().
class ReplyReader
{
public:
    static constexpr std::size_t maxLine = 8192;
    static constexpr int maxLines = 1000;

    void add(const char* data, std::size_t size);
    // The next complete reply; each line taken on the way is shown to `seen` (the trace).
    bool take(answer& reply, const std::function<void(const std::string&)>& seen = {});
    // Nothing received that is not taken yet.
    bool idle() const { return m_inbox.empty() && m_partial == 0 && !m_dropping; }
    bool overflowed() const { return m_overflowed; }
    void clear();

private:
    std::string m_inbox;     // lines not yet taken and the start of the next one
    bool m_dropping = false; // the rest of an over-long line is dropped up to its end
    int m_partial = 0;       // the code of a multi-line reply under way
    int m_lines = 0;         // lines since the last complete reply
    std::string m_first;     // the text of the multi-line reply's first line
    bool m_overflowed = false;
};

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
