/*
 * Decides between pendant and PC from an environment variable first, then from the build platform.
 */
#include "GPendant.h"

#include <QtCore/QByteArray>

namespace Pendara {

bool isPendant()
{
    // Unset, empty or unrecognised values fall through to the platform default.
    const QByteArray value = qgetenv("PENDARA_IS_PENDANT").trimmed().toLower();
    if (value == "1" || value == "true" || value == "yes")
        return true;
    if (value == "0" || value == "false" || value == "no")
        return false;
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

} // namespace Pendara
