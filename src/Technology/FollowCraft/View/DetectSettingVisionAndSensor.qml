import QtQuick 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Set-up step 5 with a sensor that starts the camera: the sensor's input, edge and re-input
// distance, and the camera's trigger output, data type, delay, repeat distance, edge and hold
// time.
BasePage {
    id: page
    objectName: "followDetectVisionAndSensor"

    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null
    readonly property bool slave: hasFollow && _follow.isSlave
    readonly property bool masterSlave: hasFollow && _follow.isOpenMasterSlave
    readonly property var keys: ["TriggerDiId", "TriggerEdgeSensor", "RepRejectDist", "TriggerDoId", "IOHoldTime",
        "TriggerEdge", "DataType", "RepDetectDist", "DelayDist"]

    function fill(m) {
        if (!m)
            return
        triggerDi.text = String(m["TriggerDiId"])
        sensorEdge.currentIndex = Number(m["TriggerEdgeSensor"])
        rejectDist.text = m["RepRejectDist"]
        triggerDo.text = String(m["TriggerDoId"])
        dataType.currentIndex = masterSlave ? 1 : Number(m["DataType"])
        delayDist.text = m["DelayDist"]
        repeatDist.text = m["RepDetectDist"]
        cameraEdge.currentIndex = Number(m["TriggerEdge"])
        holdTime.text = m["IOHoldTime"]
    }
    function load() {
        if (!hasFollow)
            return
        var m = _follow.getParam(8)
        if (!m)
            return
        fill(m)
        tmp = {}
        for (var i = 0; i < keys.length; ++i)
            loadValue(keys[i], m[keys[i]])
        if (masterSlave)
            loadValue("DataType", 1)
        saveCache()
    }
    onVisibleChanged: if (visible) load()
    onSigCancelSave: { fill(lastTmp); tmp = JSON.parse(JSON.stringify(lastTmp)) }
    onSigGetUiData: {
        tmp["TriggerDiId"] = triggerDi.text
        tmp["TriggerEdgeSensor"] = sensorEdge.currentIndex
        tmp["RepRejectDist"] = rejectDist.text
        tmp["TriggerDoId"] = triggerDo.text
        tmp["DataType"] = dataType.currentIndex
        tmp["DelayDist"] = delayDist.text
        tmp["RepDetectDist"] = repeatDist.text
        tmp["TriggerEdge"] = cameraEdge.currentIndex
        tmp["IOHoldTime"] = holdTime.text
    }
    Connections {
        target: page.hasFollow ? _follow : null
        ignoreUnknownSignals: true
        function onSigIsOpenMasterSlaveChanged() {
            if (!_follow.isOpenMasterSlave)
                return
            page.load()
            _follow.setParam(8, page.tmp, false)
        }
    }

    Rectangle {
        id: sensorBox
        x: 16
        y: 8
        width: 330
        height: 160
        radius: 4
        border.color: GColor.gray3
        Column {
            x: 12; y: 10
            spacing: 8
            Text { textFormat: Text.PlainText; text: page.qtr("传感器参数"); font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8 }
            ParamLine {
                id: triggerDi
                label: "传感器DI口"; labelWidth: 150; editWidth: 110
                validator: TPV.GIntValidator { bottom: 0; top: 127 }
                enabled: !page.slave
                onEdited: page.addValue("TriggerDiId", text)
            }
            Row {
                spacing: 8
                Text { textFormat: Text.PlainText; width: 150; text: page.qtr("信号类型"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter }
                GComboBox {
                    id: sensorEdge
                    width: 110; height: 32
                    model: ["上升沿", "下降沿"]
                    enabled: !page.slave
                    onActivated: page.addValue("TriggerEdgeSensor", index)
                }
            }
            ParamLine {
                id: rejectDist
                label: "再输入DI无效距离"; labelWidth: 150; editWidth: 110; unit: "mm"
                validator: TPV.GDoubleValidator { bottom: 0; top: 9999.999; decimals: 3 }
                enabled: !page.slave
                onEdited: page.addValue("RepRejectDist", text)
            }
        }
    }

    BeltSketch {
        x: 16
        y: sensorBox.y + sensorBox.height + 8
        width: 330
        height: parent.height - y - 8
        kind: page.hasFollow && _follow.beltType === 1 ? 2 : 0
        beltIndex: page.hasFollow ? _follow.beltIndex : 0
        labels: []
        sensor: true
    }

    Rectangle {
        x: sensorBox.x + sensorBox.width + 12
        y: 8
        width: parent.width - x - 16
        height: parent.height - 16
        radius: 4
        border.color: GColor.gray3
        Column {
            x: 12; y: 10
            spacing: 8
            Text { textFormat: Text.PlainText; text: page.qtr("相机参数"); font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8 }
            ParamLine {
                id: triggerDo
                objectName: "followBothTriggerDo"
                label: "相机触发DO"; labelWidth: 150; editWidth: 110
                validator: TPV.GIntValidator { bottom: 0; top: 127 }
                enabled: !page.slave
                onEdited: page.addValue("TriggerDoId", text)
            }
            Row {
                spacing: 8
                Text { textFormat: Text.PlainText; width: 150; text: page.qtr("相机数据类型"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter }
                GComboBox {
                    id: dataType
                    width: 130; height: 32
                    model: ["机器人坐标", "像素"]
                    enabled: !page.masterSlave
                    onActivated: { if (page.hasFollow) _follow.dataType = index; page.addValue("DataType", index) }
                }
            }
            ParamLine {
                id: delayDist
                label: "延迟距离S"; labelWidth: 150; editWidth: 110; unit: "mm"
                validator: TPV.GDoubleValidator { bottom: 0; top: 9999.999; decimals: 3 }
                enabled: !page.slave
                onEdited: page.addValue("DelayDist", text)
            }
            ParamLine {
                id: repeatDist
                label: "重复检测判定距离"; labelWidth: 150; editWidth: 110; unit: "mm"
                validator: TPV.GDoubleValidator { bottom: 0; top: 9999.999; decimals: 3 }
                enabled: !page.slave
                onEdited: page.addValue("RepDetectDist", text)
            }
            Row {
                spacing: 8
                Text { textFormat: Text.PlainText; width: 150; text: page.qtr("相机触发信号"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter }
                GComboBox {
                    id: cameraEdge
                    width: 110; height: 32
                    model: ["上升沿", "下降沿"]
                    enabled: !page.slave
                    onActivated: page.addValue("TriggerEdge", index)
                }
            }
            ParamLine {
                id: holdTime
                label: "DO电平保持时间"; labelWidth: 150; editWidth: 110; unit: "ms"
                validator: TPV.GDoubleValidator { bottom: 20; top: 9999.999; decimals: 3 }
                enabled: !page.slave
                onEdited: page.addValue("IOHoldTime", text)
            }
        }
    }
}
