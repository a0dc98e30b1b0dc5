import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0

// The synchronisation's progress over the whole window: the step or result text, the
// progress bar, and at the end the close and restart buttons. Swallows all input.
Rectangle {
    id: box
    objectName: "syncProgressBox"

    property string text
    property real progress: 0
    property bool finished: false
    property bool succeeded: false

    signal restart()

    // The run's end (its text, close and restart) shows once the bar has drawn its last
    // progress, so that success never stands beside a bar still on its way.
    property string pendingStatus: ""
    property int pendingResult: -1   // -1 none, 0 failed, 1 succeeded
    function status(text) {
        pendingStatus = text
        settle()
    }
    function result(ok) {
        pendingResult = ok ? 1 : 0
        settle()
    }
    function settle() {
        if (content.item && !content.item.bar.settled)
            return
        if (pendingStatus !== "") {
            text = pendingStatus
            pendingStatus = ""
        }
        if (pendingResult >= 0) {
            succeeded = pendingResult === 1
            finished = true
            pendingResult = -1
        }
    }

    // After the call returned: a run that is over ends the box even when its own end did not
    // reach it, so the box never keeps the operator out.
    function endWith(code) {
        if (finished || pendingResult >= 0 || m_version.isSyncRunning())
            return
        if (text === "")
            text = TR.qtr("示教器同步失败")
        succeeded = code === 0
        finished = true
    }
    function show() {
        finished = false
        succeeded = false
        pendingStatus = ""
        pendingResult = -1
        text = ""
        progress = 0
        content.active = true
        visible = true
    }

    anchors.fill: parent
    color: "#60000000"
    visible: false
    z: 1000

    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: wheel.accepted = true }

    // The box is made when it first shows, then kept.
    Loader {
        id: content
        anchors.centerIn: parent
        active: false
        sourceComponent: Component {
            Rectangle {
                property alias bar: bar
                width: 400
                height: 160
                radius: 4
                color: GColor.bGray1
                Text {
                    id: label
                    objectName: "syncText"
                    x: 32
                    y: 24
                    width: 336
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: GColor.gray8
                    text: box.text
                }
                GProgressBar {
                    id: bar
                    objectName: "syncBar"
                    progressValue: box.progress
                    onSettledChanged: box.settle()
                    x: 32
                    anchors.top: label.bottom
                    anchors.topMargin: 16
                    width: 336
                    height: 16
                }
                Image {
                    objectName: "syncClose"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 4
                    width: 24
                    height: 24
                    visible: box.finished
                    source: "qrc:/Resource/GlobalTipPopup/close.png"
                    MouseArea { anchors.fill: parent; onClicked: box.visible = false }
                }
                GButton {
                    objectName: "syncRestart"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    height: 32
                    style: 1
                    visible: box.finished && box.succeeded
                    text: TR.qtr("立即重启")
                    onClicked: box.restart()
                }
            }
        }
    }
}
