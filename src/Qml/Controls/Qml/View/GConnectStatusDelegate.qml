import QtQuick 2.14
import TPControls 1.0

GBasicDelegate {
    id: cell
    readonly property bool connected: model.display === true
    Row {
        anchors.centerIn: parent
        spacing: 8
        GRadioStatus {
            width: 20
            on: cell.connected
            text: ""
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: cell.connected ? TR.qtr("已连接") : TR.qtr("未连接")
            font.pixelSize: cell.fontPx
            color: GColor.gray8
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
