/*
 * Derives Qt's module and plug-in search paths from where the executable lies. The folder found by
 * the first function is meant as input to the second, which appends the existing sibling folders
 * to the environment.
 */
#include "ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Pendara {
namespace {

void appendToPathVariable(const char* name, const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    // Cleaning turns "/opt/app/bin/../qml" into "/opt/app/qml", so a second call finds the same
    // text and adds nothing.
    const QString path = QDir::cleanPath(folder);
    QStringList paths = qEnvironmentVariable(name).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    if (paths.contains(path))
        return;
    paths.append(path);
    qputenv(name, QFile::encodeName(paths.join(QDir::listSeparator())));
}

} // namespace

QString programFolder(const char* argv0)
{
#if defined(Q_OS_LINUX)
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!self.isEmpty())
        return QFileInfo(self).absolutePath();
#endif
    return QFileInfo(QFile::decodeName(argv0)).absolutePath();
}

void useModulesBesideProgram(const QString& programFolder)
{
    appendToPathVariable("QML2_IMPORT_PATH", programFolder + QStringLiteral("/../qml"));
    appendToPathVariable("QT_PLUGIN_PATH", programFolder + QStringLiteral("/../plugins"));
}

} // namespace Pendara
