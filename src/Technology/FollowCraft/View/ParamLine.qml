import QtQuick 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// One labelled value: type 0 edits it, type 1 only shows it; a unit and an optional button.
Item {
    id: line

    property int type: 0
    property string label
    property alias text: edit.text
    property string value
    property string unit
    property string buttonText
    property real labelWidth: 150
    property real editWidth: 100
    property alias editType: edit.editType
    property alias validator: edit.validator
    property alias maximumLength: edit.maximumLength
    property alias edit: edit

    signal clicked()
    signal edited(string text)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }

    width: row.width
    height: labelText.lineCount > 1 ? 40 : 32

    Row {
        id: row
        height: parent.height
        spacing: 8
        Text {
            textFormat: Text.PlainText
            id: labelText
            width: line.labelWidth
            anchors.verticalCenter: parent.verticalCenter
            text: line.qtr(line.label)
            font.pixelSize: 16
            wrapMode: Text.Wrap
            maximumLineCount: 2
            color: line.type === 0 ? GColor.gray8 : GColor.gray7
        }
        GLineEdit {
            id: edit
            visible: line.type === 0
            anchors.verticalCenter: parent.verticalCenter
            minWitdh: line.editWidth
            height: 32
            fontSize: 14
            maximumLength: 128
            editType: 7
            text: "0.00"
            keyboardHints: TPV.TP.KbDigits
            keyboardSelectAll: true
            onTextEdited: line.edited(text)
        }
        Text {
            textFormat: Text.PlainText
            visible: line.type === 1
            width: line.editWidth
            anchors.verticalCenter: parent.verticalCenter
            text: line.value
            font.pixelSize: 16
            elide: Text.ElideRight
            color: GColor.gray8
        }
        Text {
            textFormat: Text.PlainText
            visible: line.unit !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: line.unit
            font.pixelSize: 16
            color: GColor.gray7
        }
        // Made only for a line that has a button: most lines have none.
        Loader {
            active: line.buttonText !== ""
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Component {
                GButton {
                    height: 32
                    autoWidth: true
                    minWidth: 88
                    fontSize: 14
                    text: line.qtr(line.buttonText)
                    onClicked: line.clicked()
                }
            }
        }
    }
}
