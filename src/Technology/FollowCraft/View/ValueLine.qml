import QtQuick 2.14
import TPControls 1.0

// One labelled value that is only shown, drawn as ParamLine's type 1 is, without the input
// field that line keeps hidden for it.
Item {
    id: line

    property string label
    property string value
    property real labelWidth: 150
    property real editWidth: 100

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
            color: GColor.gray7
        }
        Text {
            textFormat: Text.PlainText
            width: line.editWidth
            anchors.verticalCenter: parent.verticalCenter
            text: line.value
            font.pixelSize: 16
            elide: Text.ElideRight
            color: GColor.gray8
        }
    }
}
