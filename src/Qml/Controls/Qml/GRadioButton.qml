import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

T.RadioButton {
    id: control

    implicitWidth: implicitContentWidth + implicitIndicatorWidth + spacing + leftPadding + rightPadding
    implicitHeight: Math.max(implicitContentHeight, implicitIndicatorHeight) + topPadding + bottomPadding
    padding: 2
    spacing: 8
    font.pixelSize: 16
    hoverEnabled: !Platform.pendant
    focusPolicy: Qt.NoFocus
    readonly property bool hoverShown: hovered && !Platform.pendant

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 10
        color: control.checked ? (!control.enabled ? GColor.brandColor4 : control.hoverShown ? GColor.brandColor8 : GColor.brandColor10)
                               : (!control.enabled ? GColor.grayB2 : GColor.gray1)
        border.width: control.checked ? 0 : 2
        border.color: !control.enabled ? GColor.grayB5 : control.hoverShown ? GColor.b10 : GColor.grayB4
        Rectangle {
            anchors.centerIn: parent
            visible: control.checked
            width: 8
            height: 8
            radius: 4
            color: GColor.gray1
        }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: GColor.gray8
        verticalAlignment: Text.AlignVCenter
    }
}
