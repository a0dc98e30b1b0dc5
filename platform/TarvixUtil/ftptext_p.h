#pragma once
// What the FTP client checks, reads and writes as text: hosts, paths, replies, listings.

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

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
