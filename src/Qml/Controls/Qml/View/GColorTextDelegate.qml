import QtQuick 2.14
import TPControls 1.0

GBasicDelegate {
    id: cell
    Text {
        textFormat: Text.PlainText
        x: cell.leftPadding
        width: cell.width - cell.leftPadding - cell.rightPadding
        height: cell.height
        text: model.display === undefined || model.display === null ? "" : model.display
        font.pixelSize: cell.fontPx
        color: model.foreground ? model.foreground : GColor.gray8
        horizontalAlignment: cell.hAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
