import QtQuick 2.14
import TPControls 1.0

GBasicDelegate {
    id: cell
    readonly property bool on: model.display === true
    onClick: model.display = !cell.on
    Rectangle {
        x: cell.hAlignment === Text.AlignHCenter ? (cell.width - width) / 2 : cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 16
        radius: 20
        color: cell.on ? GColor.g10 : GColor.gray5
        Rectangle {
            x: cell.on ? 16 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            radius: 6
            color: GColor.gray1
        }
    }
}
