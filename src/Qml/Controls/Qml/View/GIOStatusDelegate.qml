import QtQuick 2.14
import TPControls 1.0

GBasicDelegate {
    id: cell
    readonly property bool on: model.display === true
    readonly property bool switchable: model.edit === undefined || model.edit === null || model.edit === true
    onDoubleClick: if (switchable) model.display = !cell.on
    Text {
        textFormat: Text.PlainText
        x: cell.leftPadding
        height: cell.height
        verticalAlignment: Text.AlignVCenter
        text: cell.on ? "ON" : "OFF"
        font.pixelSize: cell.fontPx
        color: cell.on ? GColor.g10 : GColor.r10
    }
    Image {
        visible: cell.switchable
        anchors.right: parent.right
        anchors.rightMargin: cell.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/Resource/iostatus.png"
    }
}
