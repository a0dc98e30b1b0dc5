import QtQuick 2.14
import TPTemplates 2.14 as T
import TPTemplates 2.14 as C
import TPControls 1.0

// Confirmation pop-up.
C.Popup {
    id: root

    property string title: "SimpleDialog1"
    property bool closeVisable: true

    signal enterSignal()

    width: 480
    height: 200
    padding: 0
    modal: true
    closePolicy: C.Popup.NoAutoClose
    anchors.centerIn: C.Overlay.overlay
    background: Rectangle { color: GColor.gray1; radius: 8 }

    Text {
        textFormat: Text.PlainText
        x: 24
        y: 18
        text: root.title
        font.pixelSize: 16
        font.weight: Font.Medium
        color: GColor.gray8
    }
    GTextButton {
        width: 48
        height: 40
        anchors.right: parent.right
        anchors.top: parent.top
        rightPadding: 24
        topPadding: 16
        visible: root.closeVisable
        icon.source: "qrc:/resource/close.png"
        display: T.AbstractButton.IconOnly
        onClicked: root.close()
    }
    Rectangle {
        width: parent.width
        height: 1
        y: parent.height - 64
        color: GColor.grayB1
    }
    GMainButton {
        id: ok
        objectName: "okButton"
        width: 80
        height: 32
        font.pixelSize: 14
        text: TR.qtr("确认")
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        onClicked: {
            root.close()
            root.enterSignal()
        }
    }
    GSecondaryButton {
        objectName: "cancelButton"
        width: 80
        height: 32
        font.pixelSize: 14
        text: TR.qtr("取消")
        anchors.right: ok.left
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        onClicked: root.close()
    }
}
