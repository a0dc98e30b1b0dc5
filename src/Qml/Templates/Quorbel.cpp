/*
 * Fills one QML module and sets up each engine that loads it. registerTypes runs first and has no
 * engine at hand, so it only registers types and a creation function for the TP singleton; what
 * needs a live engine waits for initializeEngine. Major versions are separate in QML: an import of
 * 2.14 does not find a type registered for 1.0.
 */
#include "Quorbel.h"

#include "FramelessWindow.h"
#include "GCodeEditorMouseArea.h"
#include "GFileDialog.h"
#include "GFileSystemModel.h"
#include "GHeaderModel.h"
#include "GNamespace.h"
#include "GQuickDoubleValidator.h"
#include "GQuickIntValidator.h"
#include "GQuickTextField.h"
#include "GScrollBar.h"
#include "GTableDelegateChooser.h"
#include "GTableModel.h"
#include "GTemplateTypes_p.h"

#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

namespace {

QObject *createNamespace(QQmlEngine *engine, QJSEngine *)
{
    // Owned by the engine that asked for it.  Also its child, so that it goes with the engine
    // even when the engine ends after the type registry has been torn down.
    auto *ns = new GNamespace;
    ns->setParent(engine);
    return ns;
}

} // namespace

Quorbel::Quorbel(QObject *parent) : QQmlExtensionPlugin(parent) {}

Quorbel::~Quorbel() = default;

void Quorbel::registerTypes(const char *uri)
{
    qmlRegisterModule(uri, 2, 14);
    qmlRegisterSingletonType<GNamespace>(uri, 1, 0, "TP", createNamespace);
    qmlRegisterType<GScrollBar>(uri, 2, 14, "GScrollBar");
    // Anonymous: QML can use the type for properties and read its members, but cannot create one
    // by name.
    qmlRegisterAnonymousType<GScrollBarButton>(uri, 2);
    qmlRegisterType<GTableModel>(uri, 1, 0, "GTableModel");
    qmlRegisterType<GTableDelegateChoice>(uri, 1, 0, "GTableDelegateChoice");
    qmlRegisterType<GTableDelegateChooser>(uri, 1, 0, "GTableDelegateChooser");
    qmlRegisterType<GHeaderElement>(uri, 1, 0, "GHeaderElement");
    qmlRegisterType<GHeaderModel>(uri, 1, 0, "GHeaderModel");
    qmlRegisterType<GFileDialog>(uri, 2, 14, "GFileDialog");
    qmlRegisterType<FramelessWindow>(uri, 1, 0, "FramelessWindow");
    qmlRegisterType<GFileSystemModel>(uri, 1, 0, "GFileSystemModel");
    qmlRegisterType<GQuickIntValidator>(uri, 1, 0, "GIntValidator");
    qmlRegisterType<GQuickDoubleValidator>(uri, 1, 0, "GDoubleValidator");
    qmlRegisterType<GCodeEditorMouseArea>(uri, 1, 0, "GCodeEditorMouseArea");
    qmlRegisterType<GQuickTextField>(uri, 2, 14, "GTextField");
    registerTemplateTypes(uri);
    registerWindowRevisions(uri, 1);
}

void Quorbel::initializeEngine(QQmlEngine *engine, const char *uri)
{
    // Done here because the palette type needs an engine, which registerTypes is not given; the
    // call recurs for further engines, so it relies on ensurePaletteType acting once per process.
    ensurePaletteType(engine);
    QQmlExtensionPlugin::initializeEngine(engine, uri);
}
