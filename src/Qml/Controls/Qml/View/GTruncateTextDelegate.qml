import QtQuick 2.14
import TPTemplates 2.14 as C
import TPControls 1.0

// Elided text; when it does not fit, a picture opens the whole text in a tip.
GBasicDelegate {
    id: cell
    readonly property string fullText: model.display === undefined || model.display === null ? "" : String(model.display)
    readonly property bool truncated: metrics.advanceWidth > cell.width - cell.leftPadding - cell.rightPadding

    onClick: detail.visible ? detail.close() : (truncated ? detail.open() : undefined)

    TextMetrics { id: metrics; text: cell.fullText; font.pixelSize: cell.fontPx }
    Text {
        textFormat: Text.PlainText
        x: cell.leftPadding
        width: cell.width - cell.leftPadding - cell.rightPadding - (cell.truncated ? 26 : 0)
        height: cell.height
        text: cell.fullText
        font.pixelSize: cell.fontPx
        color: GColor.gray8
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Image {
        visible: cell.truncated
        anchors.right: parent.right
        anchors.rightMargin: cell.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        source: detail.visible ? "qrc:/Resource/view_click.png" : cell.hover ? "qrc:/Resource/view_hover.png"
                                                                            : "qrc:/Resource/view_normal.png"
    }
    C.Popup {
        id: detail
        y: cell.height + 8
        modal: true
        closePolicy: C.Popup.CloseOnPressOutside
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 12
        // Modal without a dimmer: one would be made at every opening, with a context kept
        // as long as the popup.
        dim: false
        background: Rectangle { color: GColor.gray1; border.color: GColor.gray5; radius: 4 }
        Text {
            textFormat: Text.PlainText
            width: Math.min(implicitWidth, 312)
            height: Math.min(implicitHeight, 360)
            text: cell.fullText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            clip: true
        }
    }
}
