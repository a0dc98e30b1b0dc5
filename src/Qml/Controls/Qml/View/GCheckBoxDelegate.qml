import QtQuick 2.14
import TPControls 1.0

GBasicDelegate {
    id: cell
    readonly property bool checked: model.display === true
    onClick: model.display = !cell.checked
    Rectangle {
        anchors.centerIn: parent
        width: 20
        height: 20
        radius: 4
        color: cell.checked ? (cell.hover ? GColor.brandColor8 : GColor.brandColor10) : "transparent"
        border.width: cell.checked ? 0 : 2
        border.color: cell.hover ? GColor.b10 : GColor.grayB4
        Image {
            anchors.centerIn: parent
            visible: cell.checked
            source: "qrc:/Resource/checked.png"
        }
    }
}
