/*
 * Registers the Qt resource bundles from outside any namespace, as Q_INIT_RESOURCE does not work
 * inside one.
 */
#include "Resources.h"

#include <QtGlobal>

void pendaraInitResources()
{
    Q_INIT_RESOURCE(resource);
    Q_INIT_RESOURCE(qml);
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(shell_resource);
    Q_INIT_RESOURCE(shell_pages);
    Q_INIT_RESOURCE(bars);
    Q_INIT_RESOURCE(bars_resource);
    Q_INIT_RESOURCE(controlpanel);
}
