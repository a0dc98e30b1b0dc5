import QtQuick 2.14
import TPControls 1.0

// An on/off lamp with a caption.
Item {
    id: root

    property bool on: false
    property string text: "OFF"

    width: 72
    height: 20

    Rectangle {
        id: ring
        width: 20
        height: 20
        radius: 10
        color: root.on ? GColor.g2 : GColor.grayB2
        Rectangle {
            anchors.centerIn: parent
            width: 12
            height: 12
            radius: 6
            gradient: Gradient {
                GradientStop { position: 0.0; color: root.on ? "#3ADA98" : "#D2D2E0" }
                GradientStop { position: 1.0; color: root.on ? "#24A570" : "#B1B1BC" }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        x: ring.width + 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font.pixelSize: 16
        color: GColor.gray8
    }
}
