// Calls a private function of Qt Quick (QtInternals.h). On a Qt update, check that
// QQuickPixmap::purgeCache() still drops only the pixmaps no item shows, at once.

#include "PageMemory.h"

#include "AppFonts.h"
#include "QtInternals.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QThread>
#include <QtQuick/private/qquickpixmapcache_p.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Pendara {

bool mayReleasePagesNow()
{
    // The application's own loop is level 1; a test that drives events by hand runs at 0.
    QThread *gui = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    return gui && QThread::currentThread() == gui && gui->loopLevel() <= 1;
}

void giveBackPageMemory(QQmlEngine *engine)
{
    if (engine) {
        engine->collectGarbage();
        engine->trimComponentCache();
    }
    if (runningQtIsBuiltAgainst())
        QQuickPixmap::purgeCache();
    trimHeap();
    releaseApplicationFontPages();
}

void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Pendara
