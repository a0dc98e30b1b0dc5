/*
 * Bounded reads and whole-file replacement for small configuration files. A read opens the path,
 * checks the type on the open descriptor, fills a buffer and reports a status; data is set only
 * with Ok. A replacement goes through a temporary writer whose commit is the last step.
 */
#include "ConfigFile.h"

#include <TarvixUtil/ReplacingFile.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pendara {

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
    // Asking the descriptor, not the path, ensures that the file checked is the one read.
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
    // A read may return fewer bytes than asked for, so it repeats until the buffer is full or the
    // file ends.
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
    // With maxBytes 4096 the buffer holds 4097: a 4096-byte file stops at 4096 and passes, a
    // longer one reaches 4097.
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
    TarvixUtil::ReplacingFile file(QFile::encodeName(path).toStdString());
    if (file.isOpen() && file.write(data.constData(), static_cast<std::size_t>(data.size())) && file.commit())
        return true;
    if (error)
        *error = QString::fromLocal8Bit(file.error().c_str());
    return false;
}

} // namespace Pendara
