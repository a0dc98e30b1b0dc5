import QtQuick 2.14
import TPControls 1.0

// Covers the whole window while a calibration run or a camera acquisition goes on: the
// progress text, a waiting picture, a caution and the stop button.
Rectangle {
    id: root
    objectName: "calibWaiting"

    property string processText
    property string attentionText
    property string stopBtnText: TR.qtr("终止")
    property bool stopBtnVisible: true

    signal sigStop()

    // Over the main window's whole content, where there is one.
    Component.onCompleted: if (typeof winRect !== "undefined" && winRect) parent = winRect
    anchors.fill: parent
    z: 100
    visible: false
    color: "#60000000"

    // Nothing below takes input while the overlay shows.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel.accepted = true
    }

    Loader {
        anchors.centerIn: parent
        asynchronous: true
        active: root.visible
        sourceComponent: Rectangle {
            width: 400
            height: 194
            radius: 4
            color: "white"
            Text {
                textFormat: Text.PlainText
                objectName: "waitingProcessText"
                x: 32
                y: 24
                width: 336
                height: 18
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: root.processText
                font.pixelSize: 14
                color: GColor.gray8
            }
            AnimatedImage {
                x: (parent.width - 32) / 2
                y: 48
                width: 32
                height: 32
                source: "../../resource/waiting.gif"
                playing: root.visible
            }
            Rectangle {
                x: 32
                y: 88
                width: 336
                height: 36
                radius: 4
                color: "#F9F3D3"
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    spacing: 8
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        source: "../../resource/warning.svg"
                        sourceSize: Qt.size(20, 20)
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: 290
                        elide: Text.ElideRight
                        text: root.attentionText
                        font.pixelSize: 14
                        color: GColor.gray8
                    }
                }
            }
            GButton {
                objectName: "waitingStopButton"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                width: 80
                height: 32
                fontSize: 14
                visible: root.stopBtnVisible
                text: root.stopBtnText
                onClicked: root.sigStop()
            }
        }
    }
}
