import QtQuick 2.14
import TPTemplates 2.14 as C
import TPControls 1.0

// The choice of the coordinate system in which the position bar shows Cartesian positions.
C.Popup {
    id: dialog

    property int currentIndex: -1
    property bool robotHolds: true
    readonly property int choiceCount: robotHolds ? 3 : 4
    function accept() {
        _positonInfo.setPosFormat(currentIndex)
        close()
    }
    readonly property var names: [TR.qtr("世界坐标"), TR.qtr("基坐标"), TR.qtr("工件坐标"), TR.qtr("法兰坐标")]

    parent: C.Overlay.overlay
    anchors.centerIn: parent
    width: 288
    height: robotHolds ? 256 : 300
    padding: 0
    modal: true
    closePolicy: C.Popup.NoAutoClose
    background: Rectangle {
        color: GColor.gray1
        radius: 8
    }

    onAboutToShow: {
        robotHolds = _positonInfo.getRobHold()
        currentIndex = _positonInfo.getPosFormatIndex()
    }

    contentItem: Item {
        Text {
            x: 24
            y: 16
            text: TR.qtr("坐标系")
            font.pixelSize: 16
            color: GColor.gray8
        }
        Image {
            objectName: "posFormatClose"
            width: 20
            height: 20
            x: parent.width - 24 - width
            y: 16
            source: "qrc:/Resource/GlobalTipPopup/close.png"
            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                onClicked: dialog.close()
            }
        }
        Column {
            x: 24
            y: 56
            spacing: 12
            Repeater {
                model: dialog.robotHolds ? 3 : 4
                GRadioButton {
                    objectName: "posFormatChoice" + index
                    height: 32
                    text: dialog.names[index]
                    // The index decides, so that reopening shows the controller's choice.
                    checkable: false
                    autoExclusive: false
                    checked: dialog.currentIndex === index
                    onClicked: dialog.currentIndex = index
                }
            }
        }
        GMainButton {
            id: okButton
            objectName: "posFormatOk"
            width: 80
            height: 32
            x: parent.width - 24 - width
            y: parent.height - 16 - height
            text: TR.qtr("确认")
            onClicked: dialog.accept()
        }
        GSecondaryButton {
            objectName: "posFormatCancel"
            width: 80
            height: 32
            x: okButton.x - 16 - width
            y: okButton.y
            text: TR.qtr("取消")
            onClicked: dialog.close()
        }
    }
}
