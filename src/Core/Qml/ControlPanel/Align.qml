import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0

// Align dialog: the current tool turns to line up with the chosen coordinate system while
// the align button is held (with the enabling device).
Rectangle {
    id: dialog

    readonly property bool hasProxy: typeof _mechUnit !== "undefined" && _mechUnit
    readonly property alias alignArea: alignHold
    property string imageState: "normal"

    function record(text) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(text)
    }

    width: 800
    height: 412
    color: GColor.bGray1

    // Nothing under the dialog is reached through it.
    MouseArea {
        anchors.fill: parent
    }

    // The way back sits at the left of the title, away from the panel's own close key at
    // the right, which would close the whole panel.
    Rectangle {
        id: bar
        width: parent.width
        height: 48
        color: GColor.gray3
        Row {
            x: 8
            height: parent.height
            spacing: 4
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                source: "qrc:/resource/left_arrow.png"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: TR.qtr("对准")
                font.pixelSize: 20
                color: GColor.gray8
            }
        }
        MouseArea {
            objectName: "alignClose"
            width: 160
            height: parent.height
            onClicked: dialog.visible = false
        }
    }

    Row {
        id: toolLine
        x: 24
        y: bar.height + 24
        Text {
            text: TR.qtr("当前工具：")
            font.pixelSize: 16
            color: GColor.gray8
        }
        Text {
            id: toolText
            objectName: "alignTool"
            font.pixelSize: 16
            color: GColor.gray8
        }
    }

    Row {
        id: coordLine
        x: 24
        y: toolLine.y + toolLine.height + 32
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: TR.qtr("1.选择与当前选定工具对准的坐标系：")
            font.pixelSize: 16
            color: GColor.gray8
        }
        GComboBox2 {
            id: coordBox
            objectName: "alignCoord"
            width: 240
            height: 32
        }
    }

    Text {
        id: holdLine
        x: 24
        y: coordLine.y + coordLine.height + 26
        text: TR.qtr("2.按住使动装置，然后点按对准按钮：")
        font.pixelSize: 16
        color: GColor.gray8
    }

    Image {
        id: alignImage
        objectName: "alignButton"
        anchors.horizontalCenter: parent.horizontalCenter
        y: holdLine.y + holdLine.height + 10
        width: 120
        height: 120
        source: "qrc:/Resource/ControlPanel/align_" + dialog.imageState + ".svg"
        Text {
            anchors.centerIn: parent
            text: TR.qtr("对准")
            font.pixelSize: 20
            font.weight: Font.Medium
            color: GColor.gray1
        }
        HoldToRun {
            id: alignHold
            objectName: "alignHold"
            anchors.fill: parent
            hoverEnabled: true
            onEntered: if (!held) dialog.imageState = "hover"
            onExited: if (!held) dialog.imageState = "normal"
            onStarted: {
                dialog.record(TR.qtr("【轴操作面板】-【姿态校准】-【开始对准】:按下"))
                dialog.imageState = "click"
                if (dialog.hasProxy)
                    _mechUnit.startAlign(coordBox.currentIndex)
            }
            onStopped: {
                dialog.imageState = containsMouse ? "hover" : "normal"
                if (dialog.hasProxy)
                    _mechUnit.endAlign()
            }
        }
    }

    onVisibleChanged: {
        if (!visible || !hasProxy)
            return
        toolText.text = "Tool" + _mechUnit.getToolId()
        coordBox.model = _mechUnit.getAlignCoordDatas()
        coordBox.currentIndex = 0
    }
}
