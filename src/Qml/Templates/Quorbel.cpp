#include "Quorbel.h"

#include "GCodeEditorMouseArea.h"
#include "GNamespace.h"
#include "GQuickDoubleValidator.h"
#include "GQuickIntValidator.h"
#include "GQuickTextField.h"
#include "GTemplateTypes_p.h"

#include <QtQml/qqml.h>

namespace {

QObject *createNamespace(QQmlEngine *, QJSEngine *)
{
    return new GNamespace;  // owned by the engine that asked for it
}

} // namespace

Quorbel::Quorbel(QObject *parent) : QQmlExtensionPlugin(parent) {}

Quorbel::~Quorbel() = default;

void Quorbel::registerTypes(const char *uri)
{
    qmlRegisterModule(uri, 2, 14);
    qmlRegisterSingletonType<GNamespace>(uri, 1, 0, "TP", createNamespace);
    qmlRegisterType<GQuickIntValidator>(uri, 1, 0, "GIntValidator");
    qmlRegisterType<GQuickDoubleValidator>(uri, 1, 0, "GDoubleValidator");
    qmlRegisterType<GCodeEditorMouseArea>(uri, 1, 0, "GCodeEditorMouseArea");
    qmlRegisterType<GQuickTextField>(uri, 2, 14, "GTextField");
    registerTemplateTypes(uri);
    registerWindowRevisions(uri, 1);
}
