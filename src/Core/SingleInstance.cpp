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
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pendara {

namespace {

// The user's own home folder: $HOME, else the account's entry.
QString userHome()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QFile::decodeName(home);
    const struct passwd* account = ::getpwuid(::geteuid());
    return account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
}

} // namespace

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
    else // never a shared folder such as /tmp, where another user could make the name first
        options.lockFolder = userHome() + QStringLiteral("/.cache/Pendara");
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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(SingleInstanceFailure* failure, const QString& place, const QString& reason)
{
    writeLog<spdlog::level::err>("single-instance lock refused: {}: {}", place, reason);
    if (failure)
        *failure = SingleInstanceFailure{place, reason};
    return false;
}

// The lock folder must be this user's own: a real folder (no link), owned by this user, that
// no one else may write into. Otherwise another local user could hold the lock, or swap the
// lock file for a link, and so block every start. Created private when missing.
bool lockFolderIsPrivate(const QString& folder, SingleInstanceFailure* failure)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return fail(failure, folder, QStringLiteral("cannot create the folder: ") + systemError(errno));
    }
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return fail(failure, folder, systemError(errno));
    if (!S_ISDIR(st.st_mode))
        return fail(failure, folder, QStringLiteral("not a folder (a link or a file)"));
    if (st.st_uid != ::geteuid())
        return fail(failure, folder, QStringLiteral("owned by another user (uid %1)").arg(st.st_uid));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(failure, folder, QStringLiteral("other users may write into it"));
    return true;
}

// Opens (creating, private) the lock file; -1 when that is impossible or it is not a plain
// file of this user.
int openLockFile(const QString& folder, const QString& name, SingleInstanceFailure* failure)
{
    if (!lockFolderIsPrivate(folder, failure))
        return -1;
    const QString file = folder + QLatin1Char('/') + name;
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        fail(failure, file, error == ELOOP ? QStringLiteral("the lock file is a link") : systemError(error));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        fail(failure, file, QStringLiteral("the lock file is not a plain file of this user"));
        return -1;
    }
    return fd;
}

} // namespace

int acquireSingleInstance(const SingleInstanceOptions& options, SingleInstanceFailure* failure)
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
        const int fd = openLockFile(options.lockFolder, name, failure);
        if (fd < 0)
            return InstanceLockFailed;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return InstanceIsOnly; // the descriptor stays open: the lock lives with the process
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            fail(failure, options.lockFolder + QLatin1Char('/') + name, systemError(error));
            return InstanceLockFailed;
        }
        if (!waitMode)
            return InstanceAlreadyRuns;
        writeLog<spdlog::level::info>("waiting.");
        QThread::msleep(static_cast<unsigned long>(options.pollMs));
    }
}

} // namespace Pendara

int checkMultiOpen(Pendara::SingleInstanceFailure* failure)
{
    return Pendara::acquireSingleInstance(Pendara::defaultSingleInstanceOptions(), failure);
}
