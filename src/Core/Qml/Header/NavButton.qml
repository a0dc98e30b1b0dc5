import QtQuick 2.14
import TPControls 1.0

// A button of the header's left side: icon, optional text, optional red dot.
Item {
    id: navButton
    signal clicked()
    readonly property alias pressed: area.pressed
    readonly property bool hovered: area.containsMouse
    property string iconSource
    property string label
    property bool dot: false
    property bool showText: true
    height: 44
    Rectangle {
        anchors.fill: parent
        color: navButton.pressed ? GColor.brandColor11 : navButton.hovered ? GColor.brandColor8 : "transparent"
    }
    Item {
        anchors.fill: parent
        Column {
            anchors.centerIn: parent
            spacing: 0
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 24
                height: 24
                sourceSize.width: 24
                sourceSize.height: 24
                source: navButton.iconSource
                Rectangle {
                    objectName: navButton.objectName + "Dot"
                    visible: navButton.dot
                    x: parent.width - 4
                    y: -2
                    width: 8
                    height: 8
                    radius: 4
                    color: "#F04848"
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                visible: navButton.showText
                text: navButton.label
                font.pixelSize: 11
                color: GColor.gray1
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: Qt.platform.os !== "linux"
        onClicked: navButton.clicked()
    }
}
