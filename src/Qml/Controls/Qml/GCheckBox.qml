import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

T.CheckBox {
    id: control

    implicitWidth: implicitContentWidth + implicitIndicatorWidth + spacing + leftPadding + rightPadding
    implicitHeight: Math.max(implicitContentHeight, implicitIndicatorHeight) + topPadding + bottomPadding
    padding: 0
    spacing: 6
    font.pixelSize: 16
    hoverEnabled: !Platform.pendant
    focusPolicy: Qt.NoFocus
    readonly property bool hoverShown: hovered && !Platform.pendant

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 4
        // Partly checked is filled as checked, with a bar in place of the hook.
        readonly property bool filled: control.checkState !== Qt.Unchecked
        color: filled ? (!control.enabled ? GColor.brandColor4 : control.hoverShown ? GColor.brandColor8 : GColor.brandColor10)
                      : (!control.enabled ? GColor.bGray3 : GColor.gray1)
        border.width: filled ? 0 : 2
        border.color: !control.enabled ? GColor.bGray5 : control.hoverShown ? GColor.b10 : GColor.bGray7
        Image {
            objectName: "hook"
            anchors.centerIn: parent
            visible: control.checkState === Qt.Checked
            // Read only once shown: an image loads its file whether shown or not.
            source: control.checkState === Qt.Checked ? "qrc:/Resource/hook.svg" : ""
            sourceSize: Qt.size(20, 20)
        }
        Rectangle {
            objectName: "partBar"
            anchors.centerIn: parent
            visible: control.checkState === Qt.PartiallyChecked
            width: 12
            height: 2
            color: GColor.gray1
        }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? GColor.gray8 : GColor.gray6
        verticalAlignment: Text.AlignVCenter
    }
}
