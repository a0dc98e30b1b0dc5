import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// Percentage slider with labelled nodes that jump to their value.
Item {
    id: root

    property var labels: ["1%", "5%", "25%", "50%", "75%", "100%"]
    property alias position: slider.position
    property alias value: slider.value
    property alias from: slider.from
    property alias to: slider.to
    property alias stepSize: slider.stepSize
    readonly property alias pressed: slider.pressed

    signal sigNodePressed(real nodeValue)

    width: 456
    height: 69

    T.Slider {
        id: slider
        width: parent.width
        height: 48
        from: 1
        to: 100
        stepSize: 1
        snapMode: T.Slider.SnapOnRelease
        hoverEnabled: !Platform.pendant
        focusPolicy: Qt.NoFocus

        background: Item {
            Rectangle {
                width: parent.width
                height: 10
                anchors.verticalCenter: parent.verticalCenter
                radius: 5
                color: "#F1F1F5"
                Rectangle {
                    width: parent.width * slider.value / 100
                    height: parent.height
                    radius: 5
                    color: "#295AB0"
                }
            }
            Repeater {
                model: root.labels
                delegate: Rectangle {
                    readonly property real nodeValue: parseFloat(modelData)
                    width: 16
                    height: 16
                    radius: 8
                    x: slider.width * nodeValue / 100 - width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#FFFFFF"
                    border.width: 4
                    border.color: nodeMouse.containsMouse && !Platform.pendant ? GColor.b10
                                : slider.value > nodeValue ? GColor.brandColor10 : GColor.grayB3
                    MouseArea {
                        id: nodeMouse
                        anchors.fill: parent
                        anchors.margins: -4
                        hoverEnabled: !Platform.pendant
                        onPressed: if (slider.value !== parent.nodeValue) root.sigNodePressed(parent.nodeValue)
                    }
                }
            }
        }

        handle: Rectangle {
            x: slider.visualPosition * (slider.width - width)
            y: (slider.height - height) / 2
            width: 48
            height: 48
            radius: 24
            color: slider.pressed ? GColor.brandColor11 : (slider.hovered && !Platform.pendant) ? GColor.b8 : GColor.brandColor10
            border.width: 3
            border.color: "#E4EDFC"
            Behavior on color { ColorAnimation { duration: 100 } }
            Rectangle {
                anchors.centerIn: parent
                width: 30
                height: 30
                radius: 15
                color: "#FFFFFF"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: Math.floor(slider.value)
                    font.pixelSize: 14
                    color: "#295AB0"
                }
            }
        }
    }

    // Each label centred under its node, but pushed right of its left neighbour and kept
    // inside the slider, so that close nodes ("1%", "5%") keep their labels apart.
    FontMetrics {
        id: labelMetrics
        font.pixelSize: 12
    }
    function labelX(i) {
        var right = -1e9
        var x = 0
        for (var k = 0; k <= i; ++k) {
            var w = labelMetrics.advanceWidth(root.labels[k])
            x = Math.max(0, root.width * parseFloat(root.labels[k]) / 100 - w / 2, right + 12)
            right = x + w
        }
        return Math.min(x, root.width - labelMetrics.advanceWidth(root.labels[i]))
    }

    Repeater {
        model: root.labels
        delegate: Text {
            textFormat: Text.PlainText
            objectName: "sliderLabel" + index
            text: modelData
            font.pixelSize: 12
            color: "#0C1A34"
            y: slider.height + 4
            x: root.labelX(index)
        }
    }
}
