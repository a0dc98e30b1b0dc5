/*
 * Puts one recording object behind several QML names.
 */
#include "ShellStandIn.h"

#include <QQmlContext>
#include <QQmlEngine>

void ShellStandIn::publish(QQmlEngine *engine, std::initializer_list<const char *> names)
{
    // The context takes no ownership, so this object must outlive the pages.
    for (const char *name : names)
        engine->rootContext()->setContextProperty(QLatin1String(name), this);
}

void ShellStandIn::clear()
{
    operations.clear();
    tips.clear();
    warnings.clear();
    withdrawn.clear();
}

// QML sees the invalid QVariant as undefined.
QVariant ShellStandIn::get(const QString &, const QString &) { return {}; }
