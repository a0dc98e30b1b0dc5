import QtQuick 2.14
import TPControls 1.0

// Clipped, non-draggable strip of tabs with two scroll buttons beside it when the tabs are
// wider than the bar.  The strip ends before the buttons, so no tab runs under them.
Item {
    id: root

    default property alias content: holder.data
    property real contentWidth: 0
    readonly property bool overflow: contentWidth > width
    readonly property alias stripWidth: flick.width
    readonly property alias contentX: flick.contentX
    property real step: 300

    function clampX(x) {
        return Math.max(0, Math.min(x, contentWidth - flick.width))
    }
    function scrollTo(x) {
        flick.contentX = clampX(x)
    }

    onWidthChanged: scrollTo(flick.contentX)
    onContentWidthChanged: scrollTo(flick.contentX)

    Flickable {
        id: flick
        width: root.overflow ? Math.max(0, root.width - 16 - 20 - 8 - 20) : root.width
        height: root.height
        clip: true
        interactive: false
        contentWidth: root.contentWidth
        contentHeight: height
        onVisibleChanged: if (visible) contentX = 0
        Item { id: holder; width: root.contentWidth; height: root.height }
    }
    GButtonIcon {
        id: leftButton
        objectName: "scrollLeft"
        visible: root.overflow
        x: flick.width + 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        minWidth: 20
        iconBordMargin: 0
        iconW: 16
        iconH: 16
        radius: 4
        bordColor: GColor.grayB4
        bordWidth: 1
        iconSource: ":/../../resource/left.png"
        onClicked: root.scrollTo(flick.contentX - root.step)
    }
    GButtonIcon {
        objectName: "scrollRight"
        visible: root.overflow
        x: leftButton.x + 20 + 8
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        minWidth: 20
        iconBordMargin: 0
        iconW: 16
        iconH: 16
        radius: 4
        bordColor: GColor.grayB4
        bordWidth: 1
        iconSource: ":/../../resource/right.png"
        onClicked: root.scrollTo(flick.contentX + root.step)
    }
}
