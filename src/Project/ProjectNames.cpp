#include "ProjectNames.h"

#include <TarvixUtil/FileSystem.h>

namespace ProjectNames {

bool isSafeName(const QString &name, int limit)
{
    if (name.isEmpty() || name.size() > limit || name.at(0).isDigit())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

QString safeBaseName(const QString &path, int limit)
{
    const QString base =
        QString::fromStdString(TarvixUtil::GetFileNameWithoutExtension(path.toStdString()));
    return isSafeName(base, limit) ? base : QString();
}

} // namespace ProjectNames
