import QtQuick 2.14
import QtQuick.Layouts 1.14
import TPControls 1.0

// One radio button per option in a row (or a column).
GridLayout {
    id: root

    property var optionList: []
    property real spacingValue: 2
    property bool isHorizontal: true
    property int selectedIndex: -1
    property var enableList: []
    property int fontPixelSize: 16
    property real maxContentLength: 200

    signal clicked()

    function setCheck(index, status) {
        if (typeof index !== "number" || index < 0 || index >= repeater.count)
            return
        if (status)
            selectedIndex = index
        else if (selectedIndex === index)
            selectedIndex = -1
    }

    flow: isHorizontal ? GridLayout.LeftToRight : GridLayout.TopToBottom
    rows: isHorizontal ? 1 : Math.max(1, optionList.length)
    columns: isHorizontal ? Math.max(1, optionList.length) : 1
    rowSpacing: spacingValue
    columnSpacing: spacingValue

    Repeater {
        id: repeater
        model: root.optionList
        delegate: Item {
            id: option
            readonly property bool checked: index === root.selectedIndex
            readonly property bool isEnabled: root.enableList[index] !== false
            implicitWidth: 20 + 8 + label.width
            implicitHeight: Math.max(20, label.height)
            opacity: isEnabled ? 1.0 : 0.3
            Rectangle {
                id: circle
                width: 20
                height: 20
                radius: 10
                anchors.verticalCenter: parent.verticalCenter
                color: GColor.gray1
                border.width: 1
                border.color: option.checked ? GColor.brandColor10 : GColor.gray5
                Rectangle {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    radius: 6
                    visible: option.checked
                    color: GColor.brandColor10
                }
            }
            FontMetrics {
                id: labelMetrics
                font: label.font
            }
            // With the line height of 0.7 a single line's glyphs sit lower than the middle of
            // the text's box: the box is raised by the lost part of the line, so that the
            // glyphs, not the box, are centred beside the circle and on their neighbours.
            Text {
                textFormat: Text.PlainText
                id: label
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: lineCount > 1 ? 0 : -(1 - lineHeight) * labelMetrics.height / 2
                width: Math.min(implicitWidth, root.maxContentLength)
                text: modelData
                wrapMode: Text.Wrap
                lineHeight: 0.7
                font.pixelSize: root.fontPixelSize
                color: mouse.pressed ? GColor.brandColor10 : GColor.gray8
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                enabled: option.isEnabled
                onClicked: {
                    root.selectedIndex = index
                    root.clicked()
                }
            }
        }
    }
}
