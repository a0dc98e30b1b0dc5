import QtQuick 2.14
import TPTemplates 1.0 as TPV
import TPControls 1.0

// One taught position of the calibration pages: a take button and the fields X, Y, Z (or A)
// and the belt's encoder count.
Row {
    id: row

    property string buttonText
    property var labels: ["X", "Y", "Z", "编码器"]
    property int fieldWidth: 100
    property int labelWidth: 20
    signal take()
    signal edited()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    // The four texts as the fields hold them.
    function values() {
        var out = []
        for (var i = 0; i < 4; ++i)
            out.push(fields.itemAt(i).field.text)
        return out
    }
    function setValues(list) {
        if (!list || list.length !== 4)
            return false
        for (var i = 0; i < 4; ++i)
            fields.itemAt(i).field.text = String(list[i])
        return true
    }
    // The coordinates rewritten with three decimals, as the calculation read them.
    function fixDecimals() {
        for (var i = 0; i < 3; ++i) {
            var f = fields.itemAt(i).field
            var v = Number(f.text)
            if (f.text !== "" && !isNaN(v))
                f.text = v.toFixed(3)
        }
    }

    spacing: 12
    height: 32

    GButton {
        objectName: "takeButton"
        width: 88
        height: 32
        text: row.qtr(row.buttonText)
        onClicked: row.take()
    }
    Repeater {
        id: fields
        model: 4
        delegate: Row {
            property alias field: edit
            spacing: 4
            Text {
                textFormat: Text.PlainText
                width: index === 3 ? implicitWidth : row.labelWidth
                height: 32
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignRight
                font.pixelSize: 16
                color: GColor.gray8
                text: row.qtr(row.labels[index])
            }
            GLineEdit {
                id: edit
                objectName: "field" + index
                minWitdh: row.fieldWidth
                maximumLength: 17
                keyboardHints: TPV.TP.KbDigits
                keyboardTitle: row.qtr(row.labels[index])
                editType: index === 3 ? 1 : 7
                text: "0"
                onEditingFinished: row.edited()
            }
        }
    }
}
