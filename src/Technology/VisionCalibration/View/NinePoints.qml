import QtQuick 2.14
import TPTemplates 1.0 as TPV
import TPControls 1.0
import "qrc:/Qml/ControlPanel"

// Wizard page: teaching the nine calibration points.  By hand every point is taken (and its
// camera point typed in or fetched); the semi-automatic method takes three corners, the fully
// automatic one the centre and a spacing, and a run then visits the nine points by itself.
// "运动到点" moves the robot only while it is held.
Item {
    id: root
    objectName: "ninePointsPage"

    property int method: -1
    property int currentPoint: 1          // grid position 1..9
    property bool busy: false
    readonly property bool manual: method === 0
    readonly property bool semiAuto: method === 1
    readonly property bool fullAuto: method === 2
    readonly property var manualLabels: ["1", "2", "3", "6", "5", "4", "7", "8", "9"]

    function labelAt(pos) {
        if (manual)
            return manualLabels[pos - 1]
        if (semiAuto)
            return pos === 1 ? "1" : pos === 7 ? "2" : pos === 9 ? "3" : ""
        if (fullAuto)
            return pos === 5 ? "1" : ""
        return ""
    }

    function refresh() {
        var m = _calib.getCalibMethod()
        if (m !== method) {
            method = m
            currentPoint = fullAuto ? 5 : 1
        }
        cameraSwitch.checked = _calib.getAutoCameraPointState()
        spacingField.text = Number(_calib.getPosDistance()).toFixed(3)
        var cam = _calib.getCameraPos(currentPoint - 1)
        if (cam.length === _calib.getCameraPosParamsCount()) {
            cameraX.text = cam[0]
            cameraY.text = cam[1]
        }
        var rob = _calib.getRobotPos(currentPoint - 1)
        if (rob.length === _calib.getJPosParamsCount())
            for (var i = 0; i < rob.length; ++i)
                jointRepeater.itemAt(i).value = rob[i]
    }

    function save() {
        if (fullAuto)
            _calib.setPosDistance(parseFloat(spacingField.text) || 0)
        _calib.setAutoCameraPointState(cameraSwitch.checked)
        if (manual)
            _calib.setCameraPos(currentPoint - 1, [cameraX.text, cameraY.text])
        var joints = []
        for (var i = 0; i < 6; ++i)
            joints.push(jointRepeater.itemAt(i).value)
        _calib.setRobotPos(currentPoint - 1, joints)
    }

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    Connections {
        target: _calib
        function onSigSendCalibMsg(msg) { waiting.processText = msg }
    }

    // --- the grid of points ---------------------------------------------------------------
    Grid {
        id: grid
        x: 35
        y: 16
        columns: 3
        rowSpacing: 20
        columnSpacing: 32
        Repeater {
            model: 9
            Item {
                objectName: "pointMarker" + (index + 1)
                width: 48
                height: 48
                readonly property int pos: index + 1
                readonly property string label: root.labelAt(pos)
                readonly property bool current: pos === root.currentPoint
                Image {
                    anchors.fill: parent
                    source: parent.current && parent.label !== "" ? "../../resource/ellipse_selected.svg"
                                                                  : "../../resource/ellipse_unselected.svg"
                    sourceSize: Qt.size(48, 48)
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: parent.label
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    color: parent.current ? GColor.b10 : GColor.gray8
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        _log.recordOperation(TR.qtr("点击 视觉标定->九点示教-点") + parent.pos)
                        if (parent.label === "")
                            return
                        root.currentPoint = parent.pos
                        root.refresh()
                    }
                }
            }
        }
    }

    GButton {
        id: takeButton
        objectName: "takePointButton"
        x: grid.x
        y: grid.y + grid.height + 20
        width: grid.width
        height: 32
        fontSize: 14
        text: TR.qtr("取当前点")
        enabled: !root.busy
        onClicked: {
            _log.recordOperation(TR.qtr("点击 视觉标定->九点示教->取当前点"))
            root.busy = true
            _calib.getCurrentCalibRobotPos(root.currentPoint - 1)
            if (_calib.getAutoCameraPointState() && root.manual) {
                waiting.attentionText = TR.qtr("请预先准备好数据或相关操作，超时时间60s")
                waiting.processText = TR.qtr("正在接收相机坐标数据") + root.currentPoint
                waiting.stopBtnVisible = true
                waiting.visible = true
                _calib.getCurrentCalibCameraPos(root.currentPoint - 1)
                waiting.visible = false
            }
            root.refresh()
            root.busy = false
        }
    }

    // --- the data of the current point ----------------------------------------------------
    Item {
        id: dataArea
        x: 313
        y: 20
        width: 458
        height: 225

        // Manual: the camera point, typed in or fetched after each robot point.
        Row {
            visible: root.manual
            spacing: 12
            height: 32
            Text { anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("获取相机坐标"); font.pixelSize: 14; color: GColor.gray8 }
            GSwitch {
                id: cameraSwitch
                objectName: "cameraPointSwitch"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 20
                checked: false
                onClicked: {
                    _log.recordOperation(checked ? TR.qtr("点击 视觉标定->九点示教->打开相机像素坐标获取")
                                                 : TR.qtr("点击 视觉标定->九点示教->关闭相机像素坐标获取"))
                    root.save()
                }
            }
        }
        Row {
            visible: root.manual
            y: 54
            spacing: 8
            Text { anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("相机X"); font.pixelSize: 14; color: GColor.gray8 }
            GLineEdit {
                id: cameraX
                objectName: "cameraXField"
                width: 114
                height: 32
                editType: 7
                keyboardHints: TPV.TP.KbDigits
                enabled: !cameraSwitch.checked
                onEditingFinished: root.save()
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("像素"); font.pixelSize: 14; color: GColor.gray8 }
            Item { width: 16; height: 1 }
            Text { anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("相机Y"); font.pixelSize: 14; color: GColor.gray8 }
            GLineEdit {
                id: cameraY
                objectName: "cameraYField"
                width: 114
                height: 32
                editType: 7
                keyboardHints: TPV.TP.KbDigits
                enabled: !cameraSwitch.checked
                onEditingFinished: root.save()
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("像素"); font.pixelSize: 14; color: GColor.gray8 }
        }

        // Fully automatic: the spacing of the grid around the centre.
        Text {
            visible: root.fullAuto
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: TR.qtr("点阵列间距")
            font.pixelSize: 14
            font.weight: Font.Medium
            color: GColor.gray8
        }
        Row {
            visible: root.fullAuto
            y: 54
            spacing: 8
            Text { anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("间距"); font.pixelSize: 14; color: GColor.gray8 }
            GLineEdit {
                id: spacingField
                objectName: "spacingField"
                width: 114
                height: 32
                editType: 7
                keyboardHints: TPV.TP.KbDigits
                onEditingFinished: root.save()
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "mm"; font.pixelSize: 14; color: GColor.gray8 }
        }

        // All methods: the robot's joints at the point.
        Item {
            id: jointBlock
            y: root.semiAuto ? 54 : 108
            width: parent.width
            height: 120
            Text {
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: TR.qtr("机器人关节坐标")
                font.pixelSize: 14
                font.weight: Font.Medium
                color: GColor.gray8
            }
            // Anchored rather than in a Row: the places hold at once when the method changes.
            Item {
                anchors.right: parent.right
                width: parent.width
                height: 32
                GButton {
                    id: moveButton
                    anchors.right: runButton.visible ? runButton.left : parent.right
                    anchors.rightMargin: runButton.visible ? 12 : 0
                    objectName: "moveToPointButton"
                    width: 88
                    height: 32
                    fontSize: 14
                    text: TR.qtr("运动到点")
                    enabled: !root.busy
                    selected: hold.held
                    HoldToRun {
                        id: hold
                        objectName: "moveToPointHold"
                        anchors.fill: parent
                        onStarted: {
                            _log.recordOperation(TR.qtr("点击 视觉标定->九点示教->运动到点->按下"))
                            _calib.moveToJPosStart(_calib.getRobotPos(root.currentPoint - 1))
                        }
                        onStopped: {
                            _log.recordOperation(TR.qtr("点击 视觉标定->九点示教->运动到点->松开"))
                            _calib.stopMoveToPos()
                        }
                    }
                }
                GButton {
                    id: runButton
                    objectName: "runCalibButton"
                    anchors.right: parent.right
                    visible: !root.manual
                    width: 88
                    height: 32
                    fontSize: 14
                    style: 1
                    text: TR.qtr("一键标定")
                    enabled: !root.busy
                    onClicked: {
                        _log.recordOperation(TR.qtr("点击 视觉标定->九点示教->一键标定"))
                        root.busy = true
                        waiting.attentionText = TR.qtr("正在执行标定，请勿靠近机器人")
                        waiting.processText = ""
                        waiting.stopBtnVisible = true
                        waiting.visible = true
                        _calib.runCalib()
                        waiting.visible = false
                        root.refresh()
                        root.busy = false
                    }
                }
            }
            Grid {
                y: 44
                columns: 3
                rowSpacing: 12
                columnSpacing: 14
                Repeater {
                    id: jointRepeater
                    model: 6
                    Row {
                        property alias value: field.text
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            width: 20
                            anchors.verticalCenter: parent.verticalCenter
                            text: "J" + (index + 1)
                            font.pixelSize: 14
                            color: GColor.gray8
                        }
                        GLineEdit {
                            id: field
                            objectName: "jointField" + index
                            width: 96
                            height: 32
                            editType: 7
                            keyboardHints: TPV.TP.KbDigits
                            onEditingFinished: root.save()
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "°"
                            font.pixelSize: 14
                            color: GColor.gray8
                        }
                    }
                }
            }
        }
    }

    CalibWaiting {
        id: waiting
        onSigStop: _calib.stopCalib()
    }
}
