import QtQuick 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Set-up step 5 with a sensor: the sensor's input, edge, workpiece number and re-input
// distance, and the sensor position taught with the robot and converted to the detect
// position.
BasePage {
    id: page
    objectName: "followDetectSensor"

    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null
    readonly property var teachKeys: ["TeachPosX", "TeachPosY", "TeachPosA"]
    readonly property var detectKeys: ["DetectPosX", "DetectPosY", "DetectPosA"]

    function fill(m) {
        if (!m)
            return
        triggerDi.text = String(m["TriggerDiId"])
        edge.currentIndex = Number(m["TriggerEdgeSensor"])
        objId.text = String(m["ObjId"])
        rejectDist.text = m["RepRejectDist"]
        for (var i = 0; i < 3; ++i) {
            teach.setValue(i, m[teachKeys[i]])
            detect.setValue(i, m[detectKeys[i]])
        }
    }
    function load() {
        if (!hasFollow)
            return
        var m = _follow.getParam(7)
        if (!m)
            return
        fill(m)
        tmp = {}
        for (var k in m)
            loadValue(k, m[k])
        saveCache()
    }
    onVisibleChanged: if (visible) load()
    onSigCancelSave: { fill(lastTmp); tmp = JSON.parse(JSON.stringify(lastTmp)) }
    onSigGetUiData: {
        tmp["TriggerDiId"] = triggerDi.text
        tmp["TriggerEdgeSensor"] = edge.currentIndex
        tmp["ObjId"] = objId.text
        tmp["RepRejectDist"] = rejectDist.text
        for (var i = 0; i < 3; ++i) {
            tmp[teachKeys[i]] = teach.value[i]
            tmp[detectKeys[i]] = detect.value[i]
        }
    }

    Rectangle {
        id: sensorBox
        x: 16
        y: 8
        width: 350
        height: parent.height - 16
        radius: 4
        border.color: GColor.gray3
        Column {
            x: 12
            y: 10
            spacing: 10
            Text { textFormat: Text.PlainText; text: page.qtr("传感器设置"); font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8 }
            ParamLine {
                id: triggerDi
                objectName: "followTriggerDi"
                label: "传感器DI口"
                labelWidth: 150
                editWidth: 120
                validator: TPV.GIntValidator { bottom: 0; top: 127 }
                onEdited: page.addValue("TriggerDiId", text)
            }
            Row {
                spacing: 8
                Text { textFormat: Text.PlainText; width: 150; text: page.qtr("信号类型"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter }
                GComboBox {
                    id: edge
                    width: 120; height: 32
                    model: ["上升沿", "下降沿"]
                    onActivated: page.addValue("TriggerEdgeSensor", index)
                }
            }
            ParamLine {
                id: objId
                label: "工件类型编号"
                labelWidth: 150
                editWidth: 120
                validator: TPV.GIntValidator { bottom: 0; top: 15 }
                onEdited: page.addValue("ObjId", text)
            }
            ParamLine {
                id: rejectDist
                label: "再输入DI无效距离"
                labelWidth: 150
                editWidth: 120
                unit: "mm"
                validator: TPV.GDoubleValidator { bottom: 0; top: 9999.999; decimals: 3 }
                onEdited: page.addValue("RepRejectDist", text)
            }
            GButton {
                objectName: "followSensorSend"
                height: 32; width: 96
                style: styleMain
                text: page.qtr("下发")
                onClicked: {
                    page.record("点击 跟随工艺->检测参数设置->下发")
                    if (!page.frame)
                        return
                    page.sigGetUiData()
                    if (page.frame.saveData(page.pageId, page.tmp, page.arg, true, 0) === 0)
                        page.modifyed = false
                }
            }
        }
    }

    Rectangle {
        x: sensorBox.x + sensorBox.width + 12
        y: 8
        width: parent.width - x - 16
        height: parent.height - 16
        radius: 4
        border.color: GColor.gray3
        Column {
            x: 12
            y: 10
            spacing: 10
            Text { textFormat: Text.PlainText; text: page.qtr("传感器位置校准"); font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8 }
            GButton {
                height: 32; autoWidth: true; minWidth: 88
                text: page.qtr("示教位置读取")
                onClicked: {
                    page.record("点击 跟随工艺->检测参数设置->示教位置读取")
                    if (!page.hasFollow || typeof _follow.getTeachPos !== "function")
                        return
                    var p = _follow.getTeachPos()
                    if (p && p.length === 3) {
                        for (var i = 0; i < 3; ++i)
                            teach.setValue(i, p[i])
                        page.modifyed = true
                    }
                }
            }
            ParamGroup {
                id: teach
                objectName: "followTeachGroup"
                title: ""
                titleWidth: 0
                editWidth: 80
                model: [{name: "X", unit: "mm"}, {name: "Y", unit: "mm"}, {name: "A", unit: "°"}]
                onSigValueChanged: page.modifyed = true
            }
            GButton {
                height: 32; autoWidth: true; minWidth: 88
                text: page.qtr("检测位置计算")
                onClicked: {
                    page.record("点击 跟随工艺->检测参数设置->检测位置计算")
                    if (!page.hasFollow || typeof _follow.calDetectPos !== "function")
                        return
                    var p = _follow.calDetectPos([teach.value[0], teach.value[1], teach.value[2]])
                    if (p && p.length === 3) {
                        for (var i = 0; i < 3; ++i)
                            detect.setValue(i, p[i])
                        page.modifyed = true
                    }
                }
            }
            ParamGroup {
                id: detect
                objectName: "followDetectGroup"
                title: ""
                titleWidth: 0
                editWidth: 80
                model: [{name: "X", unit: "mm"}, {name: "Y", unit: "mm"}, {name: "A", unit: "°"}]
                onSigValueChanged: page.modifyed = true
            }
            BeltSketch {
                objectName: "followSensorSketch"
                width: 380
                height: 100
                kind: page.hasFollow && _follow.beltType === 1 ? 2 : 0
                sensor: true
                beltIndex: page.hasFollow ? _follow.beltIndex : 0
            }
        }
    }
}
