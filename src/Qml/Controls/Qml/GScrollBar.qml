import QtQuick 2.14
import TPTemplates 2.14 as TPT
import TPControls 1.0

// The look of the scroll bar: 48 px thick, the bar drawn in the 24 px along its outer edge.
TPT.GScrollBar {
    id: control

    property bool handleWheel: true

    implicitWidth: vertical ? 48 : 300
    implicitHeight: vertical ? 300 : 48
    leftInset: vertical ? 24 : 0
    topInset: horizontal ? 24 : 0
    leftPadding: vertical ? 24 : 12
    rightPadding: vertical ? 0 : 12
    topPadding: vertical ? 12 : 24
    bottomPadding: vertical ? 12 : 0

    background: Rectangle {
        color: GColor.bGray4
    }

    up.background: Rectangle {
        implicitWidth: 24
        implicitHeight: 24
        width: parent ? parent.width : 24
        height: parent ? parent.height : 24
        color: !control.up.enabled ? GColor.bGray4 : control.up.pressed ? GColor.bGray5
             : control.up.hovered ? GColor.bGray3 : GColor.bGray4
        Image {
            x: 2
            y: 2
            width: 20
            height: 20
            rotation: control.horizontal ? -90 : 0
            source: control.up.enabled ? "qrc:/Resource/up.png" : "qrc:/Resource/up_disable.png"
        }
    }
    down.background: Rectangle {
        implicitWidth: 24
        implicitHeight: 24
        width: parent ? parent.width : 24
        height: parent ? parent.height : 24
        color: !control.down.enabled ? GColor.bGray4 : control.down.pressed ? GColor.bGray5
             : control.down.hovered ? GColor.bGray3 : GColor.bGray4
        Image {
            x: 2
            y: 2
            width: 20
            height: 20
            rotation: control.horizontal ? -90 : 0
            source: control.down.enabled ? "qrc:/Resource/down.png" : "qrc:/Resource/down_disable.png"
        }
    }
    handle.background: Rectangle {
        width: parent ? parent.width : 16
        height: parent ? parent.height : 16
        radius: 8
        color: control.handle.pressed ? GColor.bGray7 : control.handle.hovered ? GColor.bGray1 : GColor.bGray2
        Image {
            anchors.centerIn: parent
            rotation: control.horizontal ? 90 : 0
            source: "qrc:/Resource/handle.png"
        }
    }
}
