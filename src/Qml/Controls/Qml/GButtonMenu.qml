import QtQuick 2.14
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// One item of the side menu.
Rectangle {
    id: root

    property int fontSize: 16
    property color txtColor: GColor.gray8
    property color txtColorPress: GColor.brandColor10
    property color txtColorDisable: GColor.bGray8
    property color txtColorSelected: GColor.brandColor10
    property color bgColor: GColor.transparent
    property color bgColorPress: GColor.bGray4
    property bool selected: false
    property string text
    property int horizontalAlignment: Text.AlignLeft
    property bool topRightRadius: false
    property bool bottomRightRadius: false

    signal clicked()

    width: 152
    height: 36
    color: mouse.pressed ? bgColorPress : bgColor

    Image {
        anchors.fill: parent
        visible: root.selected && root.enabled
        source: "qrc:/Resource/menu_selected.png"
    }
    Image {
        x: 8
        width: parent.width - 8
        height: parent.height
        visible: mouse.containsMouse && !Platform.pendant && !root.selected
        source: "qrc:/Resource/menu_hover.png"
    }
    Image {
        anchors.right: parent.right
        anchors.top: parent.top
        visible: root.topRightRadius
        source: "qrc:/Resource/top_right.png"
    }
    Image {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.bottomRightRadius
        source: "qrc:/Resource/bottom_right.png"
    }
    Text {
        textFormat: Text.PlainText
        x: 24
        width: parent.width - 24 - 16
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font.pixelSize: root.fontSize
        horizontalAlignment: root.horizontalAlignment
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: !root.enabled ? root.txtColorDisable : root.selected ? root.txtColorSelected
             : mouse.pressed ? root.txtColorPress : root.txtColor
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: !Platform.pendant
        onClicked: root.clicked()
    }
}
