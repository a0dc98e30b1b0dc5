import QtQuick 2.14
import TPTemplates 2.14 as T
// The Controls module registers its impl types when it loads.
import QtQuick.Controls 2.14 as QQC2
import QtQuick.Controls.impl 2.14
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// Shared body of the template-based buttons: icon and text side by side, colours per state
// in the order disabled, pressed, hovered, checked, otherwise.
T.Button {
    id: control

    property var textColors: [GColor.gray8, GColor.gray8, GColor.gray8, GColor.gray8, GColor.gray8]
    property var iconColors: textColors
    property var bgColors: [GColor.transparent, GColor.transparent, GColor.transparent,
                            GColor.transparent, GColor.transparent]
    property var borderColors: bgColors
    property int borderWidth: 0
    property real bgRadius: 4
    property bool hasBackground: true
    readonly property int visualState: !enabled ? 0 : down ? 1 : (hovered && !Platform.pendant) ? 2 : checked ? 3 : 4

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 8
    spacing: 4
    font.pixelSize: 16
    icon.width: 20
    icon.height: 20
    icon.color: iconColors[visualState]
    hoverEnabled: !Platform.pendant
    focusPolicy: Qt.NoFocus

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.textColors[control.visualState]
    }

    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 36
        visible: control.hasBackground
        radius: control.bgRadius
        color: control.bgColors[control.visualState]
        border.width: control.borderWidth
        border.color: control.borderColors[control.visualState]
    }
}
