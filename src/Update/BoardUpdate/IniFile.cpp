/*
 * Edits INI files by reading the whole text into lines, changing or inserting one of them and
 * writing everything back. Sections and keys are matched line by line through the same two parsers
 * for reading and writing, so both agree on what counts as a header, a comment or a key. The write
 * goes to a locked temporary beside the target, which is synced and then renamed over it. Before
 * that, temporaries abandoned by dead writers are cleared, with age and lock telling them from
 * live ones.
 */
#include "IniFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace havrek {

namespace {

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The casts matter: tolower is undefined for a negative char, which bytes above 127 are where char
// is signed.
bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// "[name]" -> name; not a section line -> no value.
bool sectionName(const std::string &line, std::string &name)
{
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    // The inner trim makes "[ Main ]" the section "Main". Text after the closing bracket means the
    // line is no header at all.
    name = trim(t.substr(1, t.size() - 2));
    return true;
}

bool keyOf(const std::string &line, std::string &key, std::string &value)
{
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#')
        return false;
    // The first '=' splits, so "a = b=c" gives key "a" and value "b=c".
    const auto eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

// A missing file counts as success with no lines, which lets the writer create it; false means a
// read error. Line ends are LF only if the text has a line feed and no CRLF, so a mixed file is
// written back with CRLF throughout.
bool readLines(const std::string &path, std::vector<std::string> &lines, std::string &eol, bool &exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    eol = "\r\n";
    if (!exists)
        return true;
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad())
        return false;
    const std::string text = buf.str();
    if (text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos)
        eol = "\n";
    std::string line;
    std::istringstream ls(text);
    while (std::getline(ls, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

} // namespace

namespace {

// A temporary is stale when no writer holds its lock and it is older than this; the age
// covers the moment between a writer creating its temporary and locking it.
constexpr time_t kStaleTempSeconds = 60;
const char kTempInfix[] = ".tmp";

// The name part after "<file>.tmp": six characters of our own temporaries, or the digits
// of a process id, as writers of earlier versions named theirs.
bool temporarySuffix(const std::string &rest)
{
    if (rest.size() == 6)
        return true;
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Temporaries left by a writer that was killed half-way: nobody renames them any more.
void removeStaleTemporaries(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    // For "cfg/update.cfg" the folder is "cfg" and the prefix "update.cfg.tmp"; a bare name is
    // looked up in ".", and "/x" in "/".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kTempInfix;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || !temporarySuffix(name.substr(prefix.size())))
            continue;
        const std::string temp = folder + "/" + name;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of that name from
        // hanging the open.
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // The lock is tried last and without waiting: a live writer holds it, so its temporary
        // stays even when it is old.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleTempSeconds
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(temp.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

bool writeAll(int fd, const std::string &content)
{
    const char *data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // write may take only part of the data or be interrupted by a signal; the loop carries on
        // from where it stopped.
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= std::size_t(n);
    }
    return true;
}

} // namespace

bool replaceFileAtomically(const std::string &path, const std::string &content)
{
    removeStaleTemporaries(path);
    std::string tmp = path + kTempInfix + "XXXXXX";
    // mkostemp replaces the six X characters, which is the suffix length temporarySuffix accepts.
    // The file lies beside the target because rename cannot cross file systems.
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Held while this writer lives: a later writer never takes a live temporary for stale.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // mkostemp creates the file for its owner only, so the target's permission bits are copied, or
    // 0644 is set when there is no target yet.
    struct stat st;
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644);
    const bool written = writeAll(fd, content);
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // an incomplete file.
    const bool synced = written && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !synced || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool writeIniValue(const std::string &path, const std::string &section, const std::string &key, const std::string &value)
{
    std::vector<std::string> lines;
    std::string eol;
    bool exists = false;
    if (!readLines(path, lines, eol, exists))
        return false;

    // The scan ends at the first matching key or at the next header after the section, so only the
    // first section of that name is edited.
    bool inSection = false, done = false;
    std::size_t sectionEnd = std::string::npos;  // index after the section's last non-blank line
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name, k, v;
        if (sectionName(lines[i], name)) {
            if (inSection)
                break;
            inSection = sameName(name, section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (keyOf(lines[i], k, v) && sameName(k, key)) {
            // The key keeps the spelling found in the file, but blanks around '=' and everything
            // after it are replaced.
            lines[i] = k + "=" + value;
            done = true;
        } else if (!trim(lines[i]).empty()) {
            sectionEnd = i + 1;
        }
    }
    if (!done) {
        if (sectionEnd == std::string::npos) {
            lines.push_back("[" + section + "]");
            lines.push_back(key + "=" + value);
        } else {
            // With the lines "[A]", "x=1", "", "[B]", sectionEnd is 2, so a new key of A goes
            // above the blank line and not against the next header.
            lines.insert(lines.begin() + std::ptrdiff_t(sectionEnd), key + "=" + value);
        }
    }
    std::string out;
    for (const auto &l : lines)
        out += l + eol;
    return replaceFileAtomically(path, out);
}

// The first match wins. A file that is missing or cannot be read gives the same empty text as an
// absent key.
std::string readIniValue(const std::string &path, const std::string &section, const std::string &key)
{
    std::vector<std::string> lines;
    std::string eol;
    bool exists = false;
    readLines(path, lines, eol, exists);
    bool inSection = false;
    for (const auto &line : lines) {
        std::string name, k, v;
        if (sectionName(line, name))
            inSection = sameName(name, section);
        else if (inSection && keyOf(line, k, v) && sameName(k, key))
            return v;
    }
    return {};
}

} // namespace havrek
