import QtQuick 2.14
import TPControls 1.0

// One shown value of the monitor: its name, the value in a framed box, a unit and an
// optional button.
Item {
    id: root

    property string label: ""
    property string value: "0"
    property string unit: ""
    property string buttonText: ""
    property real labelWidth: 96
    property real valueWidth: 120
    property real unitWidth: 48
    readonly property alias button: button

    signal clicked()

    implicitWidth: row.width
    height: 32

    Row {
        id: row
        height: parent.height
        spacing: 8
        Text {
            textFormat: Text.PlainText
            width: root.labelWidth
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: root.label
            font.pixelSize: 16
            color: GColor.gray7
            elide: Text.ElideRight
        }
        Rectangle {
            width: root.valueWidth
            height: parent.height
            radius: 4
            color: GColor.bGray2
            border.width: 1
            border.color: GColor.bGray5
            Text {
                textFormat: Text.PlainText
                objectName: "value"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                verticalAlignment: Text.AlignVCenter
                text: root.value
                font.pixelSize: 16
                color: GColor.gray8
                elide: Text.ElideRight
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: root.unitWidth > 0
            width: root.unitWidth
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: root.unit
            font.pixelSize: 14
            color: GColor.gray7
        }
        GGeneralButton {
            id: button
            visible: root.buttonText !== ""
            width: 88
            height: parent.height
            text: root.buttonText
            font.pixelSize: 14
            onClicked: root.clicked()
        }
    }
}
