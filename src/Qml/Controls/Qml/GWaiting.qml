import QtQuick 2.14
import TPTemplates 2.14 as C
import TPControls 1.0

// Waiting indicator shown during blocking calls; it hides itself after its time-out.  A
// wait the operator may end shows a cancel key (cancellable), which emits cancelRequested
// once per tap and leaves the ending to the wait's owner.
Item {
    id: root

    property bool cancellable: false
    property string cancelText: "取消"
    signal cancelRequested()

    readonly property bool isOpened: timer.running
    property string info
    property int timeoutSeconds: 600
    property bool showPending: false
    property int ticks: 0
    property int dotCount: 1

    function open(info, delay, timeout) {
        if (info === undefined || info === null || info === "") {
            hide()
            return
        }
        root.info = info
        if (popup.visible)
            return
        timeoutSeconds = (typeof timeout === "number" && Number.isInteger(timeout)) ? Math.max(3, timeout) : 600
        ticks = 0
        if (delay === 0) {
            showPending = false
            popup.open()
        } else {
            showPending = true
        }
        timer.start()
    }
    function updateDescribe(info) {
        root.info = info
    }
    function hide() {
        timer.stop()
        showPending = false
        popup.close()
    }

    width: 800
    height: 480
    anchors.centerIn: parent
    visible: popup.visible

    Timer {
        id: timer
        interval: 250
        repeat: true
        onTriggered: {
            ++root.ticks
            root.dotCount = root.dotCount % 3 + 1
            if (root.showPending && root.ticks >= 2) {
                root.showPending = false
                popup.open()
                return
            }
            if (!root.showPending && root.ticks >= root.timeoutSeconds * 4)
                root.hide()
        }
    }

    C.Popup {
        id: popup
        modal: true
        closePolicy: C.Popup.NoAutoClose
        anchors.centerIn: parent
        // Above the window's input blocker, so that the cancel key can be tapped.
        z: 1000001
        padding: 0
        width: root.cancellable ? 320 : 240
        height: 64
        // Modal without a dimmer: one would be made at every opening, with a context kept
        // as long as the popup.
        dim: false
        onVisibleChanged: root.ticks = 0
        background: Rectangle {
            color: GColor.gray1
            radius: 4
            border.color: GColor.gray5
            border.width: 1
        }
        AnimatedImage {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            source: "qrc:/Resource/waiting.gif"
            playing: popup.visible
        }
        Row {
            x: 44
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                textFormat: Text.PlainText
                width: Math.min(implicitWidth, 160)
                clip: true
                text: root.info
                font.pixelSize: 16
                color: "#222222"
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                text: ".".repeat(root.dotCount)
                font.pixelSize: 16
                color: "#222222"
            }
        }
        GGeneralButton {
            objectName: "waitingCancel"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 32
            font.pixelSize: 14
            text: root.cancelText
            visible: root.cancellable
            onClicked: root.cancelRequested()
        }
    }
}
