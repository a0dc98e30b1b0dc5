#include "SingleInstance.h"

#include <LogHelper.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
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
    else
        options.lockFolder = QStringLiteral("/tmp");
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

// Opens (creating) the lock file; -1 when that is impossible.
int openLockFile(const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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
