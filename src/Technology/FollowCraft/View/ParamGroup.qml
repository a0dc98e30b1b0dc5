import QtQuick 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// A titled row of labelled values (type 0 edits, type 1 shows); model entries carry name and
// unit.  `value` holds the current texts.
Item {
    id: group

    property int type: 0
    property string title
    property var model: []
    property int keyboardType: 1          // 0 full keyboard, else digits
    property int editType: 7
    property real editWidth: 88
    property real titleWidth: 60
    property var value: []

    signal sigValueChanged(int idx, string text)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function setValue(index, v) {
        if (index < 0 || index >= repeater.count)
            return false
        var entry = repeater.itemAt(index)
        if (type === 0)
            entry.editItem.text = v
        else
            entry.shown = v
        refresh()
        return true
    }
    function refresh() {
        var list = []
        for (var i = 0; i < repeater.count; ++i) {
            var e = repeater.itemAt(i)
            list.push(type === 0 ? e.editItem.text : e.shown)
        }
        value = list
    }

    width: row.width
    height: 32

    Row {
        id: row
        height: parent.height
        spacing: 8
        Text {
            textFormat: Text.PlainText
            width: group.titleWidth
            anchors.verticalCenter: parent.verticalCenter
            text: group.qtr(group.title)
            font.pixelSize: 16
            color: group.type === 0 ? GColor.gray8 : GColor.gray7
        }
        Repeater {
            id: repeater
            model: group.model
            Row {
                property alias editItem: edit
                property string shown: "0.000"
                height: 32
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: group.qtr(modelData.name)
                    font.pixelSize: 16
                    color: GColor.gray8
                }
                GLineEdit {
                    id: edit
                    visible: group.type === 0
                    anchors.verticalCenter: parent.verticalCenter
                    minWitdh: group.editWidth
                    fontSize: 14
                    maximumLength: 128
                    editType: group.editType
                    text: "0.00"
                    keyboardHints: group.keyboardType === 0 ? TPV.TP.KbFull : TPV.TP.KbDigits
                    onTextChanged: group.refresh()
                    onTextEdited: group.sigValueChanged(index, text)
                }
                Text {
                    textFormat: Text.PlainText
                    visible: group.type === 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: group.editWidth
                    text: parent.shown
                    font.pixelSize: 16
                    elide: Text.ElideRight
                    color: GColor.gray8
                }
                Text {
                    textFormat: Text.PlainText
                    visible: modelData.unit !== undefined && modelData.unit !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.unit !== undefined ? modelData.unit : ""
                    font.pixelSize: 16
                    color: GColor.gray7
                }
            }
        }
    }
}
