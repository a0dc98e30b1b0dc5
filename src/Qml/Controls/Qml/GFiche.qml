import QtQuick 2.14
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// A card with a title, a short description and a picture, used as a large button.
Rectangle {
    id: root

    property int titleFontSize: 16
    property int descFontSize: 14
    property color bgColor: GColor.bGray1
    property color diableBgColor: GColor.bGray3
    property color bgColorPress: GColor.b1
    property color bordColorHover: GColor.b10
    property color bordColorPress: GColor.b10
    property int bordWidth: 0
    property int bordWidthHover: 2
    property int bordWidthPress: 2
    property string title
    property string describe
    property string iconSource
    property real iconWidth: 120
    property real iconHeight: 64

    signal clicked()

    readonly property bool hoverShown: mouse.containsMouse && !Platform.pendant

    width: 314
    height: 68
    radius: 4
    color: !enabled ? diableBgColor : mouse.pressed ? bgColorPress : bgColor
    border.width: mouse.pressed ? bordWidthPress : hoverShown ? bordWidthHover : bordWidth
    border.color: mouse.pressed ? bordColorPress : hoverShown ? bordColorHover : "transparent"

    Column {
        x: 16
        y: 12
        width: root.width - root.iconWidth - 16
        spacing: 4
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.title
            font.pixelSize: root.titleFontSize
            font.weight: Font.Medium
            color: root.enabled ? GColor.bGray10 : GColor.bGray8
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.describe
            font.pixelSize: root.descFontSize
            color: root.enabled ? GColor.bGray9 : GColor.bGray7
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Image {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.iconWidth
        height: root.iconHeight
        source: root.iconSource
        fillMode: Image.PreserveAspectFit
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: !Platform.pendant
        onClicked: root.clicked()
    }
}
