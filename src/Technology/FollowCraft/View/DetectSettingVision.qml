import QtQuick 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Set-up step 5 with a camera: its trigger output, data type, photo distance (or, with the
// command trigger, the output's hold time), repeat distance and trigger edge.
BasePage {
    id: page
    objectName: "followDetectVision"

    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null
    readonly property bool slave: hasFollow && _follow.isSlave
    readonly property bool masterSlave: hasFollow && _follow.isOpenMasterSlave
    readonly property bool commandTrigger: hasFollow && _follow.detectType === 3

    function fill(m) {
        if (!m)
            return
        triggerDo.text = String(m["TriggerDoId"])
        dataType.currentIndex = masterSlave ? 1 : Number(m["DataType"])
        shotDist.text = m["ShotDist"]
        holdTime.text = m["IOHoldTime"]
        repeatDist.text = m["RepDetectDist"]
        edge.currentIndex = Number(m["TriggerEdge"])
    }
    function load() {
        if (!hasFollow)
            return
        var m = _follow.getParam(4)
        if (!m)
            return
        fill(m)
        tmp = {}
        for (var k of ["TriggerDoId", "ShotDist", "TriggerEdge", "DataType", "RepDetectDist", "IOHoldTime"])
            loadValue(k, m[k])
        if (masterSlave)
            loadValue("DataType", 1)
        saveCache()
    }
    onVisibleChanged: if (visible) load()
    onSigCancelSave: { fill(lastTmp); tmp = JSON.parse(JSON.stringify(lastTmp)) }
    onSigGetUiData: {
        tmp["TriggerDoId"] = triggerDo.text
        tmp["DataType"] = dataType.currentIndex
        tmp["ShotDist"] = shotDist.text
        tmp["IOHoldTime"] = holdTime.text
        tmp["RepDetectDist"] = repeatDist.text
        tmp["TriggerEdge"] = edge.currentIndex
    }
    Connections {
        target: page.hasFollow ? _follow : null
        ignoreUnknownSignals: true
        function onSigIsOpenMasterSlaveChanged() {
            if (!_follow.isOpenMasterSlave)
                return
            page.load()
            _follow.setParam(4, page.tmp, false)
        }
    }

    Column {
        x: 16
        y: 12
        spacing: 12
        ParamLine {
            id: triggerDo
            objectName: "followTriggerDo"
            label: "相机触发DO"
            labelWidth: 160
            editWidth: 140
            validator: TPV.GIntValidator { bottom: 0; top: 127 }
            enabled: !page.slave
            onEdited: page.addValue("TriggerDoId", text)
        }
        Row {
            spacing: 8
            Text { textFormat: Text.PlainText; width: 160; text: page.qtr("相机数据类型"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter }
            GComboBox {
                id: dataType
                objectName: "followDataType"
                width: 140; height: 32
                model: ["机器人坐标", "像素"]
                enabled: !page.masterSlave
                onActivated: { if (page.hasFollow) _follow.dataType = index; page.addValue("DataType", index) }
            }
        }
        ParamLine {
            id: shotDist
            visible: !page.commandTrigger
            label: "拍照间距"
            labelWidth: 160
            editWidth: 140
            unit: "mm"
            editType: 11
            enabled: !page.slave
            onEdited: page.addValue("ShotDist", text)
        }
        ParamLine {
            id: holdTime
            visible: page.commandTrigger
            label: "DO电平保持时间"
            labelWidth: 160
            editWidth: 140
            unit: "ms"
            validator: TPV.GDoubleValidator { bottom: 20; top: 9999.999; decimals: 3 }
            onEdited: page.addValue("IOHoldTime", text)
        }
        ParamLine {
            id: repeatDist
            label: "重复检测判定距离"
            labelWidth: 160
            editWidth: 140
            unit: "mm"
            validator: TPV.GDoubleValidator { bottom: 0; top: 9999.999; decimals: 3 }
            enabled: !page.slave
            onEdited: page.addValue("RepDetectDist", text)
        }
        Row {
            spacing: 8
            Text { textFormat: Text.PlainText; width: 160; text: page.qtr("相机触发信号"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter }
            GComboBox {
                id: edge
                objectName: "followTriggerEdge"
                width: 140; height: 32
                model: ["上升沿", "下降沿"]
                enabled: !page.slave
                onActivated: page.addValue("TriggerEdge", index)
            }
        }
    }
}
