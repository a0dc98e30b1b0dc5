#include "ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pendara {
namespace {

// A temporary is stale when no writer holds its lock and it is older than this; the age
// covers the moment between a writer creating its temporary and locking it.
constexpr time_t kStaleTempSeconds = 60;

QString systemError(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void removeStaleTemporaries(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QLatin1String(kReplaceTempInfix);
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList({prefix + QStringLiteral("??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = std::time(nullptr);
    for (const QString& name : names) {
        const QByteArray temp = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(temp.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleTempSeconds
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(temp.constData());
        ::close(fd);
    }
}

} // namespace

ReadResult readRegularFile(const QString& path, qint64 maxBytes, bool cut)
{
    ReadResult result;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO returns at once; it is refused just below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = ReadStatus::NotRegular;
        return result;
    }
    // One byte more than allowed tells a file that is too long from one that just fits.
    QByteArray data(int(maxBytes + 1), Qt::Uninitialized);
    qint64 got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        if (!cut) {
            result.status = ReadStatus::TooLarge;
            return result;
        }
        got = maxBytes;
    }
    data.truncate(int(got));
    result.data = data;
    result.status = ReadStatus::Ok;
    return result;
}

bool replaceFile(const QString& path, const QByteArray& data, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    removeStaleTemporaries(path);

    QByteArray temp = QFile::encodeName(path) + kReplaceTempInfix + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(systemError("create temporary", errno));
    // Held while this writer lives: a later writer never takes a live temporary for stale.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const QByteArray target = QFile::encodeName(path);
    struct stat st;
    ::fchmod(fd, ::stat(target.constData(), &st) == 0 ? (st.st_mode & 0777) : 0644);

    const bool written = writeAll(fd, data.constData(), data.size());
    const int writeError = errno;
    const bool synced = written && ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written || !synced || !closed) {
        ::unlink(temp.constData());
        return fail(!written ? systemError("write", writeError)
                             : !synced ? systemError("flush", syncError) : systemError("close", closeError));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temp.constData());
        return fail(systemError("rename", renameError));
    }
    return true;
}

} // namespace Pendara
