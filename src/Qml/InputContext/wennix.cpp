#include "wennix.h"

#include <platforminputcontext.h>

namespace {
const char kModuleName[] = "tpvirtualkeyboard";
}

QPlatformInputContext *Wennix::create(const QString &key, const QStringList &paramList)
{
    Q_UNUSED(paramList)
    // Only when the environment names this keyboard exactly (case matters there).
    if (qgetenv("QT_IM_MODULE") != kModuleName)
        return nullptr;
    if (key.compare(QLatin1String(kModuleName), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new PlatformInputContext;
}
