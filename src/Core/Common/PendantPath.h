#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace Pendara {

// Every absolute path of the pendant ("/home/vyx/...", "/tmp/...", "/mnt/udisk/...") is built
// through this function. On the pendant it is the identity; when PENDARA_SANDBOX names a
// folder (tests, the simulated pendant on a PC) the path is moved below that folder, so that
// nothing run off the pendant touches the machine's own folders.
inline QString pendantPath(const QString& absolutePath)
{
    const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
    if (sandbox.isEmpty() || !absolutePath.startsWith(QLatin1Char('/')))
        return absolutePath;
    QString root = QDir::cleanPath(QFile::decodeName(sandbox));
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // Cleaned first, so that ".." can never lead out of the sandbox.
    QString path = QDir::cleanPath(absolutePath);
    while (path == QLatin1String("/..") || path.startsWith(QLatin1String("/../")))
        path.remove(0, 3);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (absolutePath.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return root + path;
}

} // namespace Pendara
