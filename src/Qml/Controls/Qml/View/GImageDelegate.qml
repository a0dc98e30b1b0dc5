import QtQuick 2.14
import "Pictures.js" as Pictures

GBasicDelegate {
    id: cell
    Image {
        x: cell.hAlignment === Text.AlignHCenter ? (cell.width - width) / 2 : cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        source: Pictures.pick(model.decoration, cell.hover, cell.press)
    }
}
