/*
 * Cuts a path down to a bare name and lets that name through only if its characters and length
 * pass.
 */
#include "ProjectNames.h"

#include <TarvixUtil/FileSystem.h>

#include <algorithm>

namespace ProjectNames {

bool isSafeName(const QString &name, int limit)
{
    // The empty test must come first, because at(0) needs a character.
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

QString fileNameOf(const QString &path)
{
    // Without a separator both searches give -1, so mid(0) returns the whole text.
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace ProjectNames
