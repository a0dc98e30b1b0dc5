#include "druvel.h"
#include "gcolor.h"

#include <QtQml/qqml.h>
#include <QtQml/QQmlEngine>
#include <QtCore/QUrl>

namespace {

// One palette per engine; the engine owns it.  Also its child, so that it goes with the
// engine even when the engine ends after the type registry has been torn down.
QObject *createPalette(QQmlEngine *engine, QJSEngine *)
{
    auto *palette = new GColor;
    palette->setParent(engine);
    return palette;
}

struct CompositeType
{
    const char *name;
    const char *file;
};

// Registration order is part of the module's contract: later names may rely on earlier ones.
constexpr CompositeType compositeTypes[] = {
    {"GButton2", "Button/GButton2.qml"},
    {"GMainButton", "Button/GMainButton.qml"},
    {"GSecondaryButton", "Button/GSecondaryButton.qml"},
    {"GGeneralButton", "Button/GGeneralButton.qml"},
    {"GDangerButton", "Button/GDangerButton.qml"},
    {"GTextButton", "Button/GTextButton.qml"},
    {"GTextButton2", "Button/GTextButton2.qml"},
    {"GCloseButton", "Button/GCloseButton.qml"},
    {"GButton", "GButton.qml"},
    {"GButtonRadius", "GButtonRadius.qml"},
    {"GButtonIcon", "GButtonIcon.qml"},
    {"GLineEdit", "GLineEdit.qml"},
    {"GTextField", "GTextField.qml"},
    {"GSwitch", "GSwitch.qml"},
    {"GTextSwitch", "GTextSwitch.qml"},
    {"GComboBox", "GComboBox.qml"},
    {"GComboBox2", "GComboBox2.qml"},
    {"GRadioButton", "GRadioButton.qml"},
    {"GRadio", "GRadio.qml"},
    {"GRadioStatus", "GRadioStatus.qml"},
    {"GFiche", "GFiche.qml"},
    {"GMenu", "GMenu.qml"},
    {"GTabBar", "GTabBar.qml"},
    {"GSlider", "GSlider.qml"},
    {"GTabBarArchExt", "GTabBarArchExt.qml"},
    {"GTabBarArch", "GTabBarArch.qml"},
    {"GProgressBar", "GProgressBar.qml"},
    {"GCheckBox", "GCheckBox.qml"},
    {"GCheckBoxMulti", "GCheckBoxMulti.qml"},
    {"GMessageBox", "GMessageBox.qml"},
    {"GLabel", "GLabel.qml"},
    {"GTabBarBox", "GTabBarBox.qml"},
    {"GTabBarBoxIcon", "GTabBarBoxIcon.qml"},
    {"GScrollBar", "GScrollBar.qml"},
    {"GScrollView", "GScrollView.qml"},
    {"GSimpleEditDialog", "GSimpleEditDialog.qml"},
    {"GRoundRectangle", "GRoundRectangle.qml"},
    {"GWaiting", "GWaiting.qml"},
    {"GBasicTableDelegate", "View/GBasicDelegate.qml"},
    {"GTableDelegate", "View/GTableDelegate.qml"},
    {"GTableView", "View/GTableView.qml"},
    {"GBasicListDelegate", "View/ListView/GBasicDelegate.qml"},
    {"GListDelegate", "View/ListView/GListDelegate.qml"},
    {"GListView", "GListView.qml"},
    {"GSimpleDialog1", "Dialog/SimpleDialog1.qml"},
    {"GFileDialog", "GFileDialog.qml"},
};

} // namespace

void Druvel::registerTypes(const char *uri)
{
    qmlRegisterModule(uri, 1, 0);
    qmlRegisterSingletonType<GColor>(uri, 1, 0, "GColor", createPalette);
    // GStyle reads the palette through a module of its own, so that the singleton does not
    // import the module that registers it.
    const QByteArray paletteUri = QByteArray(uri) + ".Palette";
    qmlRegisterSingletonType<GColor>(paletteUri.constData(), 1, 0, "GColor", createPalette);
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/GStyle.qml")), uri, 1, 0, "GStyle");
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/GFieldValidators.qml")), uri, 1, 0, "GFieldValidators");
    for (const CompositeType &type : compositeTypes) {
        qmlRegisterType(QUrl(QLatin1String("qrc:/Qml/") + QLatin1String(type.file)), uri, 1, 0,
                        type.name);
    }
}
