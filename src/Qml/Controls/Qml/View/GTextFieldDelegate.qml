import QtQuick 2.14
import TPTemplates 1.0 as TPV
import TPControls 1.0

// Text cell that opens an editor (and with it the keyboard) when tapped.
GBasicDelegate {
    id: cell

    readonly property string cellText: model.display === undefined || model.display === null ? "" : String(model.display)
    readonly property bool editable: model.edit === undefined || model.edit === null || model.edit === true
    property bool editing: false

    signal editingFinished(string text)

    function applyKeyboardParameters() {
        var p = model.checkState
        editor.validator = null
        editor.keyboardHints = TPV.TP.KbFull
        editor.maximumLength = 32767
        if (p && typeof p === "object") {
            if (p.keyboardHints !== undefined && p.validator !== undefined) {
                editor.keyboardHints = p.keyboardHints
                var v = p.validator
                if (v.type === "RegExp") {
                    regExpValidator.regularExpression = new RegExp(v.regExp)
                    editor.validator = regExpValidator
                } else if (v.type === "Double") {
                    doubleValidator.bottom = v.bottom
                    doubleValidator.top = v.top
                    doubleValidator.decimals = v.decimals
                    editor.validator = doubleValidator
                } else if (v.type === "Int") {
                    intValidator.bottom = v.bottom
                    intValidator.top = v.top
                    editor.validator = intValidator
                }
            }
            if (p.maximumLength !== undefined)
                editor.maximumLength = p.maximumLength
        }
    }
    function finish() {
        if (!editing)
            return
        editing = false
        if (editor.activeFocus)
            editor.focus = false
        // A text the validator refuses (left behind when the focus moves away) is dropped:
        // the cell keeps its value.
        if (editor.validator && !editor.acceptableInput)
            return
        if (editor.text !== cellText)
            cell.editingFinished(editor.text)
    }

    onClick: {
        if (!editable || editing)
            return
        applyKeyboardParameters()
        editor.text = cellText
        editing = true
        editor.forceActiveFocus()
    }
    onEditingFinished: {
        if (table)
            table.writeCell(model, text)
    }

    RegularExpressionValidator { id: regExpValidator }
    TPV.GDoubleValidator { id: doubleValidator }
    TPV.GIntValidator { id: intValidator }

    Text {
        textFormat: Text.PlainText
        visible: !cell.editing
        x: cell.leftPadding
        width: cell.width - cell.leftPadding - cell.rightPadding - (cell.editable ? 26 : 0)
        height: cell.height
        text: cell.cellText
        font.pixelSize: cell.fontPx
        color: GColor.gray8
        horizontalAlignment: cell.hAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Image {
        visible: cell.editable && !cell.editing
        anchors.right: parent.right
        anchors.rightMargin: cell.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        source: cell.press ? "qrc:/Resource/edit_click.png" : cell.hover ? "qrc:/Resource/edit_hover.png"
                                                                      : "qrc:/Resource/edit_normal.png"
    }
    GLineEdit {
        id: editor
        objectName: "cellEditor"
        visible: cell.editing
        x: cell.leftPadding
        y: 6
        minWitdh: cell.width - cell.leftPadding - cell.rightPadding
        height: cell.height - 12
        leftPadding: 8
        fontSize: 14
        bordColor: GColor.b9
        onAccepted: cell.finish()
        onActiveFocusChanged: if (!activeFocus) cell.finish()
    }
}
