#include <TarvixUtil/ReplacingFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TarvixUtil {

namespace {

// Older than this and unlocked: its writer is gone. The age covers the moment between a
// writer creating its temporary and locking it.
constexpr time_t kStaleSeconds = 60;
constexpr std::size_t kRandomChars = 6; // mkstemp's "XXXXXX"

void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void ReplacingFile::removeStaleTemporaries(const std::string& target)
{
    std::string folder;
    std::string name;
    splitPath(target, folder, name);
    const std::string prefix = name + kTempInfix;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate.size() != prefix.size() + kRandomChars || candidate.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + '/' + candidate;
        // Never follows a link, never waits on a FIFO: only plain files are removed.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleSeconds
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

ReplacingFile::ReplacingFile(const std::string& target)
    : m_target(target)
{
    removeStaleTemporaries(target);
    std::vector<char> name(target.begin(), target.end());
    const std::string suffix = std::string(kTempInfix) + std::string(kRandomChars, 'X');
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail("create temporary", errno);
        return;
    }
    m_temp.assign(name.data());
    // Held while this writer lives: a later writer never takes a live temporary for stale.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // mkstemp makes the file private; keep the mode of the file being replaced, or the
    // usual mode for a new one.
    struct stat st;
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(m_fd, mode);
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

void ReplacingFile::fail(const char* step, int error)
{
    if (m_error.empty())
        m_error = std::string(step) + ": " + std::strerror(error);
    m_failed = true;
}

bool ReplacingFile::write(const char* data, std::size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail("write", n == 0 ? ENOSPC : errno);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_fd < 0 || m_failed) {
        discard();
        return false;
    }
    if (::fsync(m_fd) != 0)
        fail("flush", errno);
    if (::close(m_fd) != 0)
        fail("close", errno);
    m_fd = -1;
    if (!m_failed && std::rename(m_temp.c_str(), m_target.c_str()) != 0)
        fail("rename", errno);
    if (m_failed) {
        discard();
        return false;
    }
    m_temp.clear();
    return true;
}

void ReplacingFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

} // namespace TarvixUtil
