import QtQuick 2.14
import TPControls 1.0

// What the three tip kinds share: the colours and icon of the information kind, the column
// position by index, and the slide-in of the first show.  A tip is a plain item, not a popup:
// a popup takes every press inside its frame, and a tip lies over the tool bars at the top of
// the pages.  Only a tip's own controls (a close mark, an operation) take a tap; a tap
// anywhere else on it reaches what lies under it.
Item {
    id: tip

    enum InfoType { MESSAGE_TYPE, SUCCESS_TYPE, WARNING_TYPE, ERROR_TYPE }

    property int index: 0
    property int infoType: 0
    property string tipInfo
    // The operation the tip reports on ("" for none): a later word on it takes its place.
    property string key: ""
    property real offset: 0
    readonly property int kind: (infoType >= 0 && infoType <= 3) ? infoType : 0
    readonly property var backgrounds: [GColor.b1, GColor.g1, GColor.y1, GColor.r1]
    readonly property var borders: [GColor.b5, GColor.g5, GColor.y5, GColor.r5]
    readonly property var icons: ["message", "success", "warning", "error"]
    // Open and shown (the column hides tips past its third row).
    readonly property bool opened: isOpen && visible
    property bool isOpen: false
    default property alias content: body.data
    signal destroySig(int index)
    signal shown()

    function open() {
        isOpen = true
        visible = true
    }
    function close() {
        isOpen = false
        visible = false
    }

    height: 48
    x: (592 - width) / 2
    y: offset + index * 56
    visible: false

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: tip.backgrounds[tip.kind]
        border.color: GColor.gray5
    }
    Rectangle {
        id: body
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: tip.borders[tip.kind]
        Image {
            objectName: "tipIcon"
            x: 16
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Resource/GlobalTipPopup/" + tip.icons[tip.kind] + ".png"
        }
    }

    NumberAnimation {
        id: slideIn
        target: tip
        property: "offset"
        from: 0
        to: 48
        duration: 500
        easing.type: Easing.OutQuad
    }
    property bool shownOnce: false
    onOpenedChanged: {
        if (!opened || shownOnce)
            return
        shownOnce = true
        slideIn.start()
        shown()
    }
}
