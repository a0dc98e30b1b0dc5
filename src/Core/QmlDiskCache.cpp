/*
 * Fixes the QML cache folder as an absolute path in the process environment, so a later change of
 * working folder cannot move it.
 */
#include "QmlDiskCache.h"

#include <QDir>
#include <QFile>

namespace Pendara {

QString useProgramQmlCache(const QString& folder)
{
    if (!qEnvironmentVariableIsEmpty("QML_DISK_CACHE_PATH"))
        return qEnvironmentVariable("QML_DISK_CACHE_PATH");
    const QString path = QDir(folder).absolutePath();
    QDir().mkpath(path);
    qputenv("QML_DISK_CACHE_PATH", QFile::encodeName(path));
    return path;
}

} // namespace Pendara
