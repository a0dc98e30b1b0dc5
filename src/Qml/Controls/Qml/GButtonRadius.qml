import QtQuick 2.14
import TPControls 1.0

// GButton whose corners and side borders can be squared or dropped to join neighbours.
GButton {
    id: root

    property bool leftRadius: true
    property bool rightRadius: true
    property bool bottomRadius: true
    property bool leftBorderDel: false
    property bool rightBorderDel: false

    maximumLineCount: 2
    wrapMode: Text.WordWrap

    // Square corners: a piece in the button's own colours over each rounded corner.
    Repeater {
        model: [
            { left: true, top: true, on: !root.leftRadius },
            { left: false, top: true, on: !root.rightRadius },
            { left: true, top: false, on: !root.leftRadius || !root.bottomRadius },
            { left: false, top: false, on: !root.rightRadius || !root.bottomRadius }
        ]
        delegate: Rectangle {
            visible: modelData.on && root.radius > 0
            width: root.radius + root.border.width
            height: root.radius + root.border.width
            x: modelData.left ? 0 : root.width - width
            y: modelData.top ? 0 : root.height - height
            color: root.color
            Rectangle { // the border of the squared corner
                x: modelData.left ? 0 : parent.width - width
                width: root.border.width; height: parent.height
                color: root.border.color
                visible: root.border.width > 0 && !(modelData.left ? root.leftBorderDel : root.rightBorderDel)
            }
            Rectangle {
                y: modelData.top ? 0 : parent.height - height
                height: root.border.width; width: parent.width
                color: root.border.color
                visible: root.border.width > 0
            }
        }
    }
    Rectangle { // hides the left border line
        visible: root.leftBorderDel && root.border.width > 0
        x: 0; y: root.border.width
        width: root.border.width; height: root.height - 2 * root.border.width
        color: root.color
    }
    Rectangle { // hides the right border line
        visible: root.rightBorderDel && root.border.width > 0
        x: root.width - width; y: root.border.width
        width: root.border.width; height: root.height - 2 * root.border.width
        color: root.color
    }
}
