import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

T.Switch {
    id: control

    implicitWidth: implicitContentWidth + implicitIndicatorWidth + spacing + leftPadding + rightPadding
    implicitHeight: Math.max(implicitContentHeight, implicitIndicatorHeight) + topPadding + bottomPadding
    spacing: 8
    font.pixelSize: 14
    hoverEnabled: !Platform.pendant
    focusPolicy: Qt.NoFocus
    readonly property bool hoverShown: hovered && !Platform.pendant

    contentItem: Text {
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: control.enabled ? GColor.gray8 : GColor.gray5
        verticalAlignment: Text.AlignVCenter
    }
    indicator: Rectangle {
        implicitWidth: 36
        implicitHeight: 20
        x: control.leftPadding + control.contentItem.implicitWidth + control.spacing
        y: (control.height - height) / 2
        radius: 10
        color: control.checked ? (!control.enabled ? GColor.g4 : control.hoverShown ? GColor.g8 : GColor.g10)
                               : (!control.enabled ? GColor.bGray4 : control.hoverShown ? GColor.bGray6 : GColor.bGray7)
        Rectangle {
            width: 16
            height: 16
            radius: 8
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: GColor.gray1
        }
    }
}
