import QtQuick 2.14
import TPControls 1.0

GBasicDelegate {
    id: cell
    Row {
        x: cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            textFormat: Text.PlainText
            text: model.display === undefined || model.display === null ? "" : model.display
            font.pixelSize: 16
            color: GColor.gray8
            anchors.verticalCenter: parent.verticalCenter
        }
        Image {
            source: "qrc:/Resource/arrow_right.png"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
