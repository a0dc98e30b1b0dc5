import QtQuick 2.14
import TPControls 1.0

// Editable once: after one edit the cell stores the text and is no longer editable.
GBasicDelegate {
    id: cell
    readonly property bool editable: model.edit === true
    function store(text) {
        model.display = text
        model.edit = false
    }
    onClick: if (editable) { editor.text = model.display; editor.forceActiveFocus() }
    Text {
        textFormat: Text.PlainText
        visible: !editor.activeFocus
        x: cell.leftPadding
        width: cell.width - cell.leftPadding - cell.rightPadding
        height: cell.height
        text: model.display === undefined || model.display === null ? "" : model.display
        font.pixelSize: cell.fontPx
        color: GColor.gray8
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    GLineEdit {
        id: editor
        objectName: "cellEditor"
        visible: activeFocus
        x: cell.leftPadding
        y: 4
        minWitdh: cell.width - cell.leftPadding - cell.rightPadding
        height: cell.height - 8
        maximumLength: 32767
        onAccepted: { cell.store(text); focus = false }
    }
}
