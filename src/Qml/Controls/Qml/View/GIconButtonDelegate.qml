import QtQuick 2.14
import TPControls 1.0
import "Pictures.js" as Pictures

GBasicDelegate {
    id: cell
    Image {
        id: picture
        x: cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        source: Pictures.pick(model.decoration, cell.hover, cell.press)
    }
    Text {
        textFormat: Text.PlainText
        x: picture.x + picture.width + 6
        width: cell.width - x - cell.rightPadding
        height: cell.height
        text: model.display === undefined || model.display === null ? "" : model.display
        font.pixelSize: cell.fontPx
        color: GColor.gray8
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
