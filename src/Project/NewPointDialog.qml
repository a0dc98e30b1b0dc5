import QtQuick 2.14
import TPTemplates 2.14 as C
import TPTemplates 1.0 as TPV
import TPControls 1.0

// A dialog asking for a new point's number and label: "P[*]", "JP[*]" or "LP[*]" by point
// type.  closed(btnId, ptNo, label): 0 closed, 1 OK, 2 cancelled.
Item {
    id: root
    objectName: "newPointDialog"

    property int pointType: 0          // 0 robot, 1 joint, 2 local
    property alias numberText: numberField.text
    property alias labelText: labelField.text
    readonly property string prefix: ["P", "JP", "LP"][pointType] || "P"

    signal closed(int btnId, int ptNo, string label)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function open() { popup.open(); visible = true }
    function openWith(type, number, label) {
        pointType = type
        numberField.text = number >= 0 ? String(number) : ""
        labelField.text = label || ""
        open()
    }
    function finish(btnId) {
        popup.close()
        visible = false
        closed(btnId, numberField.text === "" ? -1 : parseInt(numberField.text, 10), labelField.text)
    }

    visible: false
    width: 480
    height: 240
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    z: 1000
    Component.onCompleted: if (typeof winRect !== "undefined" && winRect) parent = winRect

    C.Popup {
        id: popup
        modal: true
        closePolicy: C.Popup.NoAutoClose
        padding: 0
        // The whole window, dimmed by its own background: a dimmer from Overlay.modal would
        // be made at every opening, with a context kept as long as the dialog.
        dim: false
        x: root.parent ? -root.x : 0
        y: root.parent ? -root.y : 0
        width: root.parent ? root.parent.width : root.width
        height: root.parent ? root.parent.height : root.height
        background: Rectangle { color: "#60000000" }

        Rectangle {
            x: root.x
            y: root.y
            width: root.width
            height: root.height
            radius: 8
            color: GColor.gray1
            Text {
                x: 24
                y: 18
                text: root.qtr("新增点")
                font.pixelSize: 18
                font.bold: true
                color: GColor.gray8
            }
            GCloseButton {
                anchors.right: parent.right
                anchors.top: parent.top
                objectName: "newPointClose"
                onClicked: root.finish(0)
            }
            Grid {
                x: 24
                y: 64
                columns: 2
                columnSpacing: 12
                rowSpacing: 14
                Text { width: 60; height: 34; verticalAlignment: Text.AlignVCenter; text: root.qtr("序号"); font.pixelSize: 15; color: GColor.gray8 }
                Row {
                    spacing: 4
                    Text { textFormat: Text.PlainText; height: 34; verticalAlignment: Text.AlignVCenter; text: root.prefix + "["; font.pixelSize: 15; color: GColor.gray8 }
                    GLineEdit {
                        id: numberField
                        objectName: "newPointNumber"
                        minWitdh: 120
                        height: 34
                        maximumLength: 4
                        validator: TPV.GIntValidator { bottom: 0; top: 9999; leadingZeros: true }
                        keyboardHints: TPV.TP.KbDigits
                        keyboardTitle: root.qtr("序号")
                    }
                    Text { height: 34; verticalAlignment: Text.AlignVCenter; text: "]"; font.pixelSize: 15; color: GColor.gray8 }
                }
                Text { width: 60; height: 34; verticalAlignment: Text.AlignVCenter; text: root.qtr("标签"); font.pixelSize: 15; color: GColor.gray8 }
                GLineEdit {
                    id: labelField
                    objectName: "newPointLabel"
                    minWitdh: 300
                    height: 34
                    editType: 10
                    maximumLength: 20
                    keyboardTitle: root.qtr("标签")
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 18
                spacing: 12
                GButton {
                    objectName: "newPointCancel"
                    width: 96
                    height: 36
                    text: root.qtr("取消")
                    onClicked: root.finish(2)
                }
                GButton {
                    objectName: "newPointOk"
                    width: 96
                    height: 36
                    style: styleMain
                    enabled: numberField.acceptableInput && (labelField.text === "" || labelField.acceptableInput)
                    text: root.qtr("确定")
                    onClicked: root.finish(1)
                }
            }
        }
    }
}
