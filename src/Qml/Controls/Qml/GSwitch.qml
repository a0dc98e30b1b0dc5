import QtQuick 2.14
import TPControls 1.0

Rectangle {
    id: root

    property bool checked: true
    property color colorOpen: GColor.g10
    property color colorClose: GColor.bGray7
    property color colorDisabled: GColor.bGray7
    property string textOpen
    property string textClose
    property color borderColorOpen: colorOpen
    property color borderColorClose: colorClose
    property int textSize: 12
    property real circleRadius: 16
    property bool isShowStatus: true

    signal clicked()

    width: 50
    height: 20
    radius: 20
    color: !enabled ? colorDisabled : checked ? colorOpen : colorClose
    border.width: 1
    border.color: checked ? borderColorOpen : borderColorClose

    Rectangle {
        id: knob
        width: root.circleRadius
        height: root.circleRadius
        radius: width / 2
        color: "#FFFFFF"
        anchors.verticalCenter: parent.verticalCenter
        x: root.checked ? root.width - width - 2 : 2
    }
    Text {
        textFormat: Text.PlainText
        visible: root.checked && root.isShowStatus && root.textOpen !== ""
        text: root.textOpen
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        color: "#FFFFFF"
        font.pixelSize: root.textSize
        font.weight: Font.Medium
    }
    Text {
        textFormat: Text.PlainText
        visible: !root.checked && root.isShowStatus && root.textClose !== ""
        text: root.textClose
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        color: "#FFFFFF"
        font.pixelSize: root.textSize
        font.weight: Font.Medium
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            root.checked = !root.checked
            root.clicked()
        }
    }
}
