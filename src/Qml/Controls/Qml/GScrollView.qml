import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0

// A scroll area around a given Flickable (its `interactive` false): a vertical bar at the
// right edge drives the content's Y offset.
T.Control {
    id: root

    property Flickable flickable: null

    function resetPosition() {
        bar.position = 0
    }
    function updatePosition() {
        if (!flickable)
            return
        var range = flickable.contentHeight - root.height
        flickable.contentY = range > 0 ? range * bar.position : 0
    }

    clip: true
    padding: 0
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    contentItem: flickable

    onFlickableChanged: if (flickable) flickable.parent = root

    GScrollBar {
        id: bar
        objectName: "scrollBar"
        orientation: Qt.Vertical
        anchors.right: parent.right
        height: root.height
        visible: root.flickable !== null && root.flickable.contentHeight > root.height
        contentSize: root.flickable ? root.flickable.contentHeight : 0
        z: 10
        onPositionChanged: root.updatePosition()
    }
}
