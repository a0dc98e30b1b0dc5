import QtQuick 2.14

Item {
    id: root

    property real progressValue: 0
    property bool showPercentage: false
    // The fill has been drawn up to the value (its width moves over a second).
    readonly property bool settled: Math.abs(fill.width - fill.targetWidth) < 0.5

    function fastResetProgress() {
        widthAnimation.duration = 1
        progressValue = 0
        widthAnimation.duration = 1000
    }

    width: 300
    height: 12

    Rectangle {
        id: track
        anchors.fill: parent
        radius: 3
        color: "#EDEDF3"
        Rectangle {
            id: fill
            readonly property real targetWidth: (parent.width - 4) * Math.max(0, Math.min(100, root.progressValue)) / 100
            x: 2
            y: 2
            height: parent.height - 4
            width: targetWidth
            radius: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#028BEF" }
                GradientStop { position: 1.0; color: "#41C6EF" }
            }
            Behavior on width { NumberAnimation { id: widthAnimation; duration: 1000 } }
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: root.showPercentage
        text: root.progressValue + "%"
        font.pixelSize: 12
        color: "black"
    }
}
