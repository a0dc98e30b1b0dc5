import QtQuick 2.14
import "qrc:/Qml/uidef.js" as DEF

// The footer strip; the main view does not place it.
Rectangle {
    width: DEF.SCREEN_W
    height: DEF.BOTTOM_H
    color: "black"
    opacity: 0.7
    border.width: 1
    border.color: "grey"
    Text {
        anchors.centerIn: parent
        text: "我是页脚"
        font.pixelSize: 30
        color: "white"
    }
}
