/*
 * Registers the classes of Qt Quick Templates 2 under a module URI given by the caller, one minor
 * version after another. A class that returns in a later block has a higher revision there, and an
 * import of 2.N gets the highest registration not above N. Apart from that, ensurePaletteType()
 * sees to it that the palette value type is installed a single time per process; it has to run
 * before the first component importing the module is compiled. registerWindowRevisions() opens
 * revisioned item and window members to a module of any major version.
 */
#include "GTemplateTypes_p.h"

#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtQml/QQmlEngine>
#include <QtQml/private/qqmlengine_p.h>
#include <QtQml/private/qqmlimport_p.h>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/private/qquicktext_p.h>
#include <QtQuick/private/qquicktextedit_p.h>
#include <QtQuick/private/qquicktextinput_p.h>
#include <QtQuick/private/qquickwindowmodule_p.h>

#include <QtQuickTemplates2/private/qtquicktemplates2global_p.h>
#include <QtQuickTemplates2/private/qquickabstractbutton_p.h>
#include <QtQuickTemplates2/private/qquickaction_p.h>
#include <QtQuickTemplates2/private/qquickactiongroup_p.h>
#include <QtQuickTemplates2/private/qquickapplicationwindow_p.h>
#include <QtQuickTemplates2/private/qquickbusyindicator_p.h>
#include <QtQuickTemplates2/private/qquickbutton_p.h>
#include <QtQuickTemplates2/private/qquickbuttongroup_p.h>
#include <QtQuickTemplates2/private/qquickcheckbox_p.h>
#include <QtQuickTemplates2/private/qquickcheckdelegate_p.h>
#include <QtQuickTemplates2/private/qquickcombobox_p.h>
#include <QtQuickTemplates2/private/qquickcontainer_p.h>
#include <QtQuickTemplates2/private/qquickcontrol_p.h>
#include <QtQuickTemplates2/private/qquickdelaybutton_p.h>
#include <QtQuickTemplates2/private/qquickdial_p.h>
#include <QtQuickTemplates2/private/qquickdialog_p.h>
#include <QtQuickTemplates2/private/qquickdialogbuttonbox_p.h>
#include <QtQuickTemplates2/private/qquickdrawer_p.h>
#include <QtQuickTemplates2/private/qquickframe_p.h>
#include <QtQuickTemplates2/private/qquickgroupbox_p.h>
#include <QtQuickTemplates2/private/qquickicon_p.h>
#include <QtQuickTemplates2/private/qquickitemdelegate_p.h>
#include <QtQuickTemplates2/private/qquicklabel_p.h>
#include <QtQuickTemplates2/private/qquickmenu_p.h>
#include <QtQuickTemplates2/private/qquickmenubar_p.h>
#include <QtQuickTemplates2/private/qquickmenubaritem_p.h>
#include <QtQuickTemplates2/private/qquickmenuitem_p.h>
#include <QtQuickTemplates2/private/qquickmenuseparator_p.h>
#include <QtQuickTemplates2/private/qquickoverlay_p.h>
#include <QtQuickTemplates2/private/qquickpage_p.h>
#include <QtQuickTemplates2/private/qquickpageindicator_p.h>
#include <QtQuickTemplates2/private/qquickpaletteprovider_p.h>
#include <QtQuickTemplates2/private/qquickpane_p.h>
#include <QtQuickTemplates2/private/qquickpopup_p.h>
#include <QtQuickTemplates2/private/qquickpopupanchors_p.h>
#include <QtQuickTemplates2/private/qquickprogressbar_p.h>
#include <QtQuickTemplates2/private/qquickradiobutton_p.h>
#include <QtQuickTemplates2/private/qquickradiodelegate_p.h>
#include <QtQuickTemplates2/private/qquickrangeslider_p.h>
#include <QtQuickTemplates2/private/qquickroundbutton_p.h>
#include <QtQuickTemplates2/private/qquickscrollbar_p.h>
#include <QtQuickTemplates2/private/qquickscrollindicator_p.h>
#include <QtQuickTemplates2/private/qquickscrollview_p.h>
#include <QtQuickTemplates2/private/qquickslider_p.h>
#include <QtQuickTemplates2/private/qquickspinbox_p.h>
#include <QtQuickTemplates2/private/qquicksplitview_p.h>
#include <QtQuickTemplates2/private/qquickstackview_p.h>
#include <QtQuickTemplates2/private/qquickswipe_p.h>
#include <QtQuickTemplates2/private/qquickswipedelegate_p.h>
#include <QtQuickTemplates2/private/qquickswipeview_p.h>
#include <QtQuickTemplates2/private/qquickswitch_p.h>
#include <QtQuickTemplates2/private/qquickswitchdelegate_p.h>
#include <QtQuickTemplates2/private/qquicktabbar_p.h>
#include <QtQuickTemplates2/private/qquicktabbutton_p.h>
#include <QtQuickTemplates2/private/qquicktextarea_p.h>
#include <QtQuickTemplates2/private/qquicktextfield_p.h>
#include <QtQuickTemplates2/private/qquicktoolbar_p.h>
#include <QtQuickTemplates2/private/qquicktoolbutton_p.h>
#include <QtQuickTemplates2/private/qquicktoolseparator_p.h>
#include <QtQuickTemplates2/private/qquicktooltip_p.h>
#include <QtQuickTemplates2/private/qquicktumbler_p.h>

namespace {

// A named type at 2.<minor>, with the class's revision of the same number, so that the
// members Qt added in that release are visible from that import version on.
template <typename T, int Minor>
void at(const char *uri, const char *name)
{
    // Minor serves both as class revision and as minor version, so the two cannot drift apart:
    // at<QQuickDial, 2> is the Dial of 2.2, with its members up to revision 2.
    qmlRegisterType<T, Minor>(uri, 2, Minor, name);
}

template <typename T>
void anonymous(const char *uri)
{
    // Makes the class known to the engine without a name: QML can use its objects through
    // properties or as attached objects, but cannot create one. Only the major version is given,
    // so one call covers the 2.x imports.
    qmlRegisterAnonymousType<T>(uri, 2);
}

} // namespace

void registerTemplateTypes(const char *uri)
{
    // The template library's meta-types; its palette value type comes with Qt's own
    // template plug-in (see ensurePaletteType).
    QQuickTemplates_initializeModule();
    // An icon is a value held in properties such as a button's icon, not an element, so it needs a
    // meta-type and gets no QML name below.
    qRegisterMetaType<QQuickIcon>();

    // 2.0
    at<QQuickAbstractButton, 0>(uri, "AbstractButton");
    at<QQuickApplicationWindow, 0>(uri, "ApplicationWindow");
    // The object behind attached properties such as ApplicationWindow.window. It is reached
    // through the name of the attaching type and needs none of its own; the other Attached classes
    // registered this way work alike.
    anonymous<QQuickApplicationWindowAttached>(uri);
    at<QQuickBusyIndicator, 0>(uri, "BusyIndicator");
    // Registered this once: inherited members that came later open with the newer registrations of
    // base classes such as AbstractButton and Control.
    at<QQuickButton, 0>(uri, "Button");
    // Registered again at 2.1, 2.3 and 2.4, so an import of 2.2 sees this class at revision 1 and
    // one of 2.3 at revision 3.
    at<QQuickButtonGroup, 0>(uri, "ButtonGroup");
    anonymous<QQuickButtonGroupAttached>(uri);
    at<QQuickCheckBox, 0>(uri, "CheckBox");
    at<QQuickCheckDelegate, 0>(uri, "CheckDelegate");
    at<QQuickComboBox, 0>(uri, "ComboBox");
    at<QQuickContainer, 0>(uri, "Container");
    at<QQuickControl, 0>(uri, "Control");
    at<QQuickDial, 0>(uri, "Dial");
    at<QQuickDrawer, 0>(uri, "Drawer");
    at<QQuickFrame, 0>(uri, "Frame");
    at<QQuickGroupBox, 0>(uri, "GroupBox");
    at<QQuickItemDelegate, 0>(uri, "ItemDelegate");
    at<QQuickLabel, 0>(uri, "Label");
    at<QQuickMenu, 0>(uri, "Menu");
    at<QQuickMenuItem, 0>(uri, "MenuItem");
    at<QQuickPage, 0>(uri, "Page");
    at<QQuickPageIndicator, 0>(uri, "PageIndicator");
    at<QQuickPane, 0>(uri, "Pane");
    at<QQuickPopup, 0>(uri, "Popup");
    at<QQuickProgressBar, 0>(uri, "ProgressBar");
    at<QQuickRadioButton, 0>(uri, "RadioButton");
    at<QQuickRadioDelegate, 0>(uri, "RadioDelegate");
    at<QQuickRangeSlider, 0>(uri, "RangeSlider");
    // The type of RangeSlider's first and second properties, one for each handle. The slider makes
    // these objects itself, so QML has to know the type but never name it.
    anonymous<QQuickRangeSliderNode>(uri);
    at<QQuickScrollBar, 0>(uri, "ScrollBar");
    anonymous<QQuickScrollBarAttached>(uri);
    at<QQuickScrollIndicator, 0>(uri, "ScrollIndicator");
    anonymous<QQuickScrollIndicatorAttached>(uri);
    at<QQuickSlider, 0>(uri, "Slider");
    at<QQuickSpinBox, 0>(uri, "SpinBox");
    // Likewise the type of SpinBox's up and down properties.
    anonymous<QQuickSpinButton>(uri);
    at<QQuickStackView, 0>(uri, "StackView");
    anonymous<QQuickStackViewAttached>(uri);
    at<QQuickSwipeDelegate, 0>(uri, "SwipeDelegate");
    anonymous<QQuickSwipeDelegateAttached>(uri);
    // The type of SwipeDelegate's swipe property, reached as swipe.left or swipe.position.
    anonymous<QQuickSwipe>(uri);
    at<QQuickSwipeView, 0>(uri, "SwipeView");
    anonymous<QQuickSwipeViewAttached>(uri);
    at<QQuickSwitch, 0>(uri, "Switch");
    at<QQuickSwitchDelegate, 0>(uri, "SwitchDelegate");
    at<QQuickTabBar, 0>(uri, "TabBar");
    anonymous<QQuickTabBarAttached>(uri);
    at<QQuickTabButton, 0>(uri, "TabButton");
    at<QQuickTextArea, 0>(uri, "TextArea");
    anonymous<QQuickTextAreaAttached>(uri);
    at<QQuickTextField, 0>(uri, "TextField");
    at<QQuickToolBar, 0>(uri, "ToolBar");
    at<QQuickToolButton, 0>(uri, "ToolButton");
    at<QQuickToolTip, 0>(uri, "ToolTip");
    anonymous<QQuickToolTipAttached>(uri);
    at<QQuickTumbler, 0>(uri, "Tumbler");
    anonymous<QQuickTumblerAttached>(uri);

    // Revisioned members of Qt Quick's own base classes, for the types derived from them.
    qmlRegisterRevision<QQuickItem, 7>(uri, 2, 0);
    // Label derives from QQuickText and so shows Text members up to revision 6 from 2.0 on. The
    // limit rises to 9 at 2.2 and to 10 at 2.5.
    qmlRegisterRevision<QQuickText, 6>(uri, 2, 0);
    // TextField builds on this class and TextArea on the next. Without these calls the revisioned
    // members they inherit would stay hidden in this module.
    qmlRegisterRevision<QQuickTextInput, 7>(uri, 2, 0);
    qmlRegisterRevision<QQuickTextEdit, 7>(uri, 2, 0);
    // ApplicationWindow inherits from these three window classes. Revisions are counted per class,
    // so each level of the chain needs its own call.
    qmlRegisterRevision<QWindow, 2>(uri, 2, 0);
    qmlRegisterRevision<QQuickWindow, 2>(uri, 2, 0);
    qmlRegisterRevision<QQuickWindowQmlImpl, 2>(uri, 2, 0);

    // 2.1
    at<QQuickButtonGroup, 1>(uri, "ButtonGroup");
    at<QQuickComboBox, 1>(uri, "ComboBox");
    at<QQuickContainer, 1>(uri, "Container");
    // Dialog starts here, so an import of 2.0 does not know the name. It returns at 2.3 and 2.5.
    at<QQuickDialog, 1>(uri, "Dialog");
    at<QQuickDialogButtonBox, 1>(uri, "DialogButtonBox");
    // Carries DialogButtonBox.buttonRole, by which a button placed in the box states its role.
    anonymous<QQuickDialogButtonBoxAttached>(uri);
    at<QQuickMenuSeparator, 1>(uri, "MenuSeparator");
    at<QQuickPage, 1>(uri, "Page");
    at<QQuickPopup, 1>(uri, "Popup");
    at<QQuickRangeSlider, 1>(uri, "RangeSlider");
    at<QQuickRoundButton, 1>(uri, "RoundButton");
    at<QQuickSlider, 1>(uri, "Slider");
    at<QQuickSpinBox, 1>(uri, "SpinBox");
    at<QQuickStackView, 1>(uri, "StackView");
    at<QQuickSwipeDelegate, 1>(uri, "SwipeDelegate");
    at<QQuickSwipeView, 1>(uri, "SwipeView");
    at<QQuickTextArea, 1>(uri, "TextArea");
    at<QQuickTextField, 1>(uri, "TextField");
    // Not registered again further down, so later 2.x imports keep getting this registration.
    at<QQuickToolSeparator, 1>(uri, "ToolSeparator");
    at<QQuickTumbler, 1>(uri, "Tumbler");

    // 2.2
    at<QQuickAbstractButton, 2>(uri, "AbstractButton");
    at<QQuickComboBox, 2>(uri, "ComboBox");
    // A class that is new in a release starts at that release's revision, here 2, because at()
    // ties the two numbers together.
    at<QQuickDelayButton, 2>(uri, "DelayButton");
    at<QQuickDial, 2>(uri, "Dial");
    at<QQuickDrawer, 2>(uri, "Drawer");
    at<QQuickRangeSlider, 2>(uri, "RangeSlider");
    at<QQuickScrollBar, 2>(uri, "ScrollBar");
    at<QQuickScrollView, 2>(uri, "ScrollView");
    at<QQuickSlider, 2>(uri, "Slider");
    at<QQuickSpinBox, 2>(uri, "SpinBox");
    at<QQuickSwipeDelegate, 2>(uri, "SwipeDelegate");
    at<QQuickSwipeView, 2>(uri, "SwipeView");
    at<QQuickTabBar, 2>(uri, "TabBar");
    at<QQuickTumbler, 2>(uri, "Tumbler");
    // Raises the limits set at 2.0: Label gains the inherited Text members of revisions 7 to 9,
    // and TextField the TextInput ones of 8 and 9. QQuickTextEdit stays at 7 until 2.5.
    qmlRegisterRevision<QQuickText, 9>(uri, 2, 2);
    qmlRegisterRevision<QQuickTextInput, 9>(uri, 2, 2);

    // 2.3
    at<QQuickAbstractButton, 3>(uri, "AbstractButton");
    at<QQuickAction, 3>(uri, "Action");
    at<QQuickActionGroup, 3>(uri, "ActionGroup");
    // Carries ActionGroup.group, by which an action declared elsewhere joins a group.
    anonymous<QQuickActionGroupAttached>(uri);
    at<QQuickApplicationWindow, 3>(uri, "ApplicationWindow");
    at<QQuickButtonGroup, 3>(uri, "ButtonGroup");
    at<QQuickControl, 3>(uri, "Control");
    at<QQuickContainer, 3>(uri, "Container");
    at<QQuickDialog, 3>(uri, "Dialog");
    at<QQuickDialogButtonBox, 3>(uri, "DialogButtonBox");
    at<QQuickLabel, 3>(uri, "Label");
    at<QQuickMenu, 3>(uri, "Menu");
    at<QQuickMenuBar, 3>(uri, "MenuBar");
    at<QQuickMenuBarItem, 3>(uri, "MenuBarItem");
    at<QQuickMenuItem, 3>(uri, "MenuItem");
    // The name is needed for attached properties such as Overlay.overlay, while objects of the
    // class are not for QML to create. The text is the error an attempt to do so reports.
    qmlRegisterUncreatableType<QQuickOverlay>(uri, 2, 3, "Overlay",
                                              QStringLiteral("Overlay is only available as an attached property."));
    anonymous<QQuickOverlayAttached>(uri);
    at<QQuickPopup, 3>(uri, "Popup");
    at<QQuickRangeSlider, 3>(uri, "RangeSlider");
    at<QQuickScrollBar, 3>(uri, "ScrollBar");
    at<QQuickScrollIndicator, 3>(uri, "ScrollIndicator");
    at<QQuickSlider, 3>(uri, "Slider");
    at<QQuickSpinBox, 3>(uri, "SpinBox");
    at<QQuickTextArea, 3>(uri, "TextArea");
    at<QQuickTextField, 3>(uri, "TextField");
    // Goes up from 2 to 3 together with QQuickWindowQmlImpl. QQuickWindow, which sits between
    // them, keeps the revision 2 it was given at 2.0.
    qmlRegisterRevision<QWindow, 3>(uri, 2, 3);
    qmlRegisterRevision<QQuickWindowQmlImpl, 3>(uri, 2, 3);

    // 2.4
    at<QQuickAbstractButton, 4>(uri, "AbstractButton");
    at<QQuickButtonGroup, 4>(uri, "ButtonGroup");
    at<QQuickCheckBox, 4>(uri, "CheckBox");
    at<QQuickCheckDelegate, 4>(uri, "CheckDelegate");
    at<QQuickScrollBar, 4>(uri, "ScrollBar");
    at<QQuickScrollIndicator, 4>(uri, "ScrollIndicator");
    // SpinBox has a registration in each block from 2.0 to 2.5, so an import of any of these
    // versions sees a revision of the same number.
    at<QQuickSpinBox, 4>(uri, "SpinBox");

    // 2.5
    at<QQuickAbstractButton, 5>(uri, "AbstractButton");
    at<QQuickDialogButtonBox, 5>(uri, "DialogButtonBox");
    // An import of 2.5 up to 2.13 gets this ComboBox, since the next one comes at 2.14. An import
    // of 2.4 still gets the one of revision 2.
    at<QQuickComboBox, 5>(uri, "ComboBox");
    at<QQuickControl, 5>(uri, "Control");
    at<QQuickContainer, 5>(uri, "Container");
    at<QQuickDial, 5>(uri, "Dial");
    at<QQuickDialog, 5>(uri, "Dialog");
    at<QQuickGroupBox, 5>(uri, "GroupBox");
    at<QQuickLabel, 5>(uri, "Label");
    at<QQuickPage, 5>(uri, "Page");
    at<QQuickPopup, 5>(uri, "Popup");
    // The type of a popup's anchors property, used as anchors.centerIn. The popup supplies the
    // object, so the type has no name.
    anonymous<QQuickPopupAnchors>(uri);
    at<QQuickRangeSlider, 5>(uri, "RangeSlider");
    at<QQuickSlider, 5>(uri, "Slider");
    at<QQuickSpinBox, 5>(uri, "SpinBox");
    at<QQuickTextArea, 5>(uri, "TextArea");
    at<QQuickTextField, 5>(uri, "TextField");
    at<QQuickToolTip, 5>(uri, "ToolTip");
    qmlRegisterRevision<QQuickText, 10>(uri, 2, 5);
    // The last call before the 2.13 block, so imports of 2.6 to 2.12 get the same registrations
    // from here as 2.5 does.
    qmlRegisterRevision<QQuickTextEdit, 10>(uri, 2, 5);

    // 2.13
    at<QQuickSplitView, 13>(uri, "SplitView");
    // Carries the sizes a child asks for, such as SplitView.preferredWidth and
    // SplitView.fillWidth.
    anonymous<QQuickSplitViewAttached>(uri);
    // Unlike the other attached classes this one has a name, because no creatable type called
    // SplitHandle exists to reach it through. A handle delegate reads its state as
    // SplitHandle.hovered or SplitHandle.pressed.
    qmlRegisterUncreatableType<QQuickSplitHandleAttached>(
        uri, 2, 13, "SplitHandle",
        QStringLiteral("SplitHandle is only available as an attached property."));

    // 2.14
    at<QQuickComboBox, 14>(uri, "ComboBox");
}

// The palette value type must be installed exactly once per process: installing it a
// second time links the provider to itself and hangs every later lookup.  Qt's own template
// plug-in installs it when it loads, so that plug-in is loaded here, once, before the first
// component that imports this module is compiled; where Qt's module is not installed it
// can never load later, and the provider is installed directly.
void ensurePaletteType(QQmlEngine *engine)
{
    // Static, so it counts for the process and not for one engine: a call with a second engine
    // returns at once and installs nothing again.
    static bool done = false;
    if (done)
        return;
    // Set before the search, so a call made while the plug-in is loading returns at once. It also
    // means that the search is not repeated later, whatever its result.
    done = true;
    // Paths are tried in the engine's own order, and the first one with a plug-in that loads ends
    // the search.
    const QStringList importPaths = engine->importPathList();
    for (const QString &importPath : importPaths) {
        const QDir folder(importPath + QStringLiteral("/QtQuick/Templates.2"));
        // The qmldir file is what makes a folder a QML module, so a folder without one is passed
        // over.
        if (!folder.exists(QStringLiteral("qmldir")))
            continue;
        const QFileInfoList files = folder.entryInfoList(QDir::Files);
        for (const QFileInfo &file : files) {
            // Judges by the file name alone, using the library suffixes of the platform. The
            // qmldir file itself is skipped here, while a .so on Linux or a .dll on Windows goes
            // on to be loaded.
            if (!QLibrary::isLibrary(file.fileName()))
                continue;
            // Imported as its qmldir names it ("module QtQuick.Templates"), as a QML import
            // of it would: the engine then protects the module and warns of nothing.
            QList<QQmlError> errors;
            const QString module = QStringLiteral("QtQuick.Templates");
            QQmlImportDatabase &imports = QQmlEnginePrivate::get(engine)->importDatabase;
            // The 2 is the major version of Qt's module. After a successful load the plug-in has
            // installed the provider itself, so this return must skip init() below; after a failed
            // one the loop goes on to the next file.
            if (imports.importDynamicPlugin(file.absoluteFilePath(), module, module, 2, &errors))
                return;
        }
    }
    // Reached when the loops end without a loaded plug-in, whether the module was not found or its
    // library did not load.
    QQuickPaletteProvider::init();
}

void registerWindowRevisions(const char *uri, int versionMajor)
{
    // Revisions are registered per URI and major version, so the calls in registerTemplateTypes()
    // do not open these members for types that another module derives from the same classes.
    qmlRegisterRevision<QQuickItem, 7>(uri, versionMajor, 0);
    // Open from minor version 0 on, whereas registerTemplateTypes() starts QWindow at revision 2
    // and reaches 3 only with 2.3.
    qmlRegisterRevision<QWindow, 3>(uri, versionMajor, 0);
    qmlRegisterRevision<QQuickWindow, 2>(uri, versionMajor, 0);
}
