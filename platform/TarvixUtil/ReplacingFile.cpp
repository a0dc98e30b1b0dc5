#include "ReplacingFile_p.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TarvixUtil {
namespace detail {

ReplacingFile::ReplacingFile(const std::string& target)
    : m_target(target)
{
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".part-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof(suffix)); // with the terminating NUL
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0)
        return;
    m_temp.assign(name.data());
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

bool ReplacingFile::write(const char* data, std::size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_failed = true;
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
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed || std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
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

} // namespace detail
} // namespace TarvixUtil
