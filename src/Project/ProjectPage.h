#pragma once

// What every page object of the project library does in its constructor: its titles, its
// QML, and its name on the root context of the engine it lives on.

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

namespace ProjectPage {

inline QString tr(const char *text) { return QCoreApplication::translate("Pendara", text); }

inline void publish(QQmlContext *self, const QString &name)
{
    if (QQmlEngine *engine = self->engine())
        engine->rootContext()->setContextProperty(name, self);
}

} // namespace ProjectPage

