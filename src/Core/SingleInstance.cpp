#include "SingleInstance.h"

#include <LogHelper.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pendara {

SingleInstanceOptions defaultSingleInstanceOptions()
{
    SingleInstanceOptions options;
    options.programPath = QCoreApplication::applicationFilePath();
    options.waitFlagPath = QStringLiteral("./wait.flag");
    const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!sandbox.isEmpty())
        options.lockFolder = QFile::decodeName(sandbox) + QStringLiteral("/run");
    else if (!runtime.isEmpty())
        options.lockFolder = QFile::decodeName(runtime);
    else // shared by every user: a folder of this user's own in it (checked when used)
        options.lockFolder = QStringLiteral("/tmp/Pendara-%1").arg(::geteuid());
    return options;
}

QString singleInstanceLockName(const QString& programPath)
{
    QString name = programPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('#')).replace(QLatin1Char('/'), QLatin1Char('#'));
    name += QStringLiteral(".lock");
    // A file name has at most NAME_MAX bytes; very long paths are named by their hash instead.
    if (QFile::encodeName(name).size() > NAME_MAX) {
        name = QStringLiteral("Pendara-")
               + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(programPath),
                                                               QCryptographicHash::Sha1).toHex())
               + QStringLiteral(".lock");
    }
    return name;
}

namespace {

// The lock folder must be this user's own: a real folder (no link), owned by this user, that
// no one else may write into. Otherwise another local user could hold the lock, or swap the
// lock file for a link, and so block every start. Created private when missing.
bool lockFolderIsPrivate(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        writeLog<spdlog::level::err>("lock folder refused (not a private folder of this user): {}", folder);
        return false;
    }
    return true;
}

// Opens (creating, private) the lock file; -1 when that is impossible or it is not a plain
// file of this user.
int openLockFile(const QString& folder, const QString& name)
{
    if (!lockFolderIsPrivate(folder))
        return -1;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ELOOP)
            writeLog<spdlog::level::err>("lock file refused (a link): {}", QFile::decodeName(path));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int acquireSingleInstance(const SingleInstanceOptions& options)
{
    bool waitMode = false;
    if (!options.waitFlagPath.isEmpty() && QFile::exists(options.waitFlagPath)) {
        waitMode = true;
        if (!QFile::remove(options.waitFlagPath))
            writeLog<spdlog::level::warn>("remove wait failed");
        writeLog<spdlog::level::info>("needwait");
    }
    const QString name = singleInstanceLockName(options.programPath);
    while (true) {
        const int fd = openLockFile(options.lockFolder, name);
        if (fd < 0)
            return InstanceLockFailed;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return InstanceIsOnly; // the descriptor stays open: the lock lives with the process
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            return InstanceLockFailed;
        if (!waitMode)
            return InstanceAlreadyRuns;
        writeLog<spdlog::level::info>("waiting.");
        QThread::msleep(static_cast<unsigned long>(options.pollMs));
    }
}

} // namespace Pendara

int checkMultiOpen()
{
    return Pendara::acquireSingleInstance(Pendara::defaultSingleInstanceOptions());
}
