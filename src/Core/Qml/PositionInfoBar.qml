import QtQuick 2.14
import TPTemplates 2.14 as C
import TPTemplates 1.0 as TPV
import TPControls 1.0
import TPSingleton 1.0
import "qrc:/Qml/PositionInfo"

// The position bar along the bottom of the main view: the latest message (a tap opens the
// message bar), the loaded point file, the display coordinate system (a tap chooses another
// unless joints are shown) and the robot's position.
Rectangle {
    id: bar
    objectName: "positionInfoBar"

    property string formatName: TR.qtr("关节")
    readonly property bool jointDisplay: formatName === TR.qtr("关节")
    property var positions: ["J1:0.000", "J2:0.000", "J3:0.000", "J4:0.000", "J5:0.000", "J6:0.000"]
    property string pointFile: ""
    property alias summary: summaryText.text
    readonly property bool onPendant: TPV.TP.isPendant
    // Up to six values in one line; seven or eight in two lines of four, so that every axis
    // stays inside the bar (whose right neighbour on the PC is the virtual panel).
    readonly property int positionRows: positions.length > 6 ? 2 : 1
    readonly property int positionColumns: Math.ceil(positions.length / positionRows)

    function updatePositonInfo() {
        formatName = _positonInfo.getPosFormat()
        positions = _positonInfo.getPositions()
    }
    function openFormatDialog() {
        if (!jointDisplay)
            formatDialog.open()
    }

    width: 800
    height: 32
    color: GColor.bGray10
    clip: true

    // The robot stands somewhere already, and the point file was loaded before the bar
    // existed: show both before the controller's first signal.
    Component.onCompleted: {
        updatePositonInfo()
        pointFile = _positonInfo.getLoadRPFileName()
    }

    // Nothing under the bar takes the pointer.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    Rectangle {
        id: summaryBox
        objectName: "positionSummary"
        x: 0
        y: 4
        width: 214
        height: 24
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: "#D9D9D9"
        Image {
            x: 2
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: "qrc:/Resource/PositionInfo/notify.svg"
        }
        Text {
            id: summaryText
            objectName: "positionSummaryText"
            x: 20
            width: 194
            height: 24
            clip: true
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.RichText
            font.pixelSize: 11
            color: GColor.gray3
            topPadding: bar.onPendant ? 4 : 0
        }
        MouseArea {
            anchors.fill: parent
            onClicked: _printInfo.changePrintInfoBarVisible()
        }
    }

    Item {
        id: pointFileButton
        objectName: "positionPointFile"
        anchors.left: summaryBox.right
        width: 28
        height: parent.height
        Image {
            anchors.centerIn: parent
            width: 20
            height: 20
            source: "qrc:/Resource/PositionInfo/curPRFile.svg"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: pointFileMenu.open()
        }
        C.Popup {
            id: pointFileMenu
            objectName: "positionPointFileMenu"
            x: -20
            y: -34
            modal: true
            topPadding: 9
            leftPadding: 8
            rightPadding: 8
            bottomPadding: 9
            implicitHeight: 36
            width: pointFileLabel.implicitWidth + 2 * leftPadding
            // Modal without a dimmer: one would be made at every opening, with a context kept
            // as long as the popup.
            dim: false
            background: Rectangle {
                color: "white"
                radius: 4
                border.width: 1
                border.color: GColor.gray5
            }
            contentItem: Text {
                id: pointFileLabel
                objectName: "positionPointFileText"
                enabled: false
                height: 18
                verticalAlignment: Text.AlignVCenter
                text: "[" + bar.pointFile + "]"
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: GColor.gray8
            }
        }
    }

    Rectangle {
        id: formatBox
        objectName: "positionFormat"
        anchors.left: pointFileButton.right
        anchors.verticalCenter: parent.verticalCenter
        width: 42
        height: 28
        radius: 4
        color: formatArea.pressed ? GColor.grayB5 : formatArea.containsMouse ? GColor.grayB6 : "transparent"
        Row {
            anchors.centerIn: parent
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: "positionFormatText"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.formatName
                font.pixelSize: 11
                color: formatArea.pressed ? GColor.grayB10 : formatArea.containsMouse ? GColor.gray8 : GColor.gray3
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                visible: !bar.jointDisplay
                width: 10
                height: 10
                source: formatArea.pressed ? "qrc:/Resource/PositionInfo/up_clicked.png"
                      : formatArea.containsMouse ? "qrc:/Resource/PositionInfo/up_hover.png"
                      : "qrc:/Resource/PositionInfo/up.png"
            }
        }
        MouseArea {
            id: formatArea
            objectName: "positionFormatArea"
            anchors.fill: parent
            enabled: !bar.jointDisplay
            hoverEnabled: !bar.onPendant
            onClicked: bar.openFormatDialog()
        }
    }

    Rectangle {
        id: separator
        anchors.left: formatBox.right
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: 24
        color: GColor.grayB6
    }

    Grid {
        id: positionGrid
        objectName: "positionRow"
        anchors.left: separator.right
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        columns: bar.positionColumns
        columnSpacing: 4
        Repeater {
            model: bar.positions
            Text {
                textFormat: Text.PlainText
                objectName: "positionValue" + index
                width: 82
                height: 32 / bar.positionRows
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                text: modelData
                font.pixelSize: 11
                color: GColor.gray3
            }
        }
    }

    PosFormatSetting {
        id: formatDialog
        objectName: "posFormatDialog"
    }

    Connections {
        target: _positonInfo
        function onPosFormatChanged() { bar.updatePositonInfo() }
        function onToolWobjMatchStatusChanged() { bar.updatePositonInfo() }
        function onCurrentPositionChanged(changed) { bar.updatePositonInfo() }
        function onMechUnitStatusChanged(status) {
            console.log("call qml func PositionInfoBar.onMechUnitStatusChanged start")
            bar.updatePositonInfo()
            console.log("call qml func PositionInfoBar.onMechUnitStatusChanged end")
        }
        function onSigLoadRPFileNameChanged(name) { bar.pointFile = name }
    }
    Connections {
        target: _printInfo
        function onAddPositionPrintInfo(info) { summaryText.text = info }
    }
    Connections {
        target: Singleton
        function onSigEveryThing(type, arg, from, to) {
            if (type === 0 && from === "instructEdit" && to === "positionBar")
                bar.visible = !arg
        }
    }
}
