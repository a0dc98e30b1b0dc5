import QtQuick 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Set-up step 4 on a straight belt: the ordinary bounds (three positions along the belt and
// the stop distance) or the tilted bounds (two lines through P1-P2 and P3-P4, the pick-down
// offset P5 and the stop distance).  The form's index is the page's arg.
BasePage {
    id: page
    objectName: "followBoundaryLine"

    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null
    readonly property var ordinaryKeys: ["WorkUpBoundary", "PickDownBoundary", "WorkDownBoundary", "StopLen"]
    readonly property var tiltKeys: ["WorkUpBoundaryP1X", "WorkUpBoundaryP1Y", "WorkUpBoundaryP2X", "WorkUpBoundaryP2Y",
        "WorkDownBoundaryP3X", "WorkDownBoundaryP3Y", "WorkDownBoundaryP4X", "WorkDownBoundaryP4Y"]

    arg: form.currentIndex

    function ordinaryFields() { return [workUp, pickDown, workDown, stopLen] }
    function fill(m) {
        if (!m)
            return
        if (m["WorkUpBoundary"] !== undefined) {
            var f = ordinaryFields()
            for (var i = 0; i < 4; ++i)
                f[i].text = m[ordinaryKeys[i]]
        }
        if (m["WorkUpBoundaryP1X"] !== undefined) {
            p1.setValue(0, m["WorkUpBoundaryP1X"]); p1.setValue(1, m["WorkUpBoundaryP1Y"])
            p2.setValue(0, m["WorkUpBoundaryP2X"]); p2.setValue(1, m["WorkUpBoundaryP2Y"])
            p3.setValue(0, m["WorkDownBoundaryP3X"]); p3.setValue(1, m["WorkDownBoundaryP3Y"])
            p4.setValue(0, m["WorkDownBoundaryP4X"]); p4.setValue(1, m["WorkDownBoundaryP4Y"])
            p5.text = m["PickDownBoundary"]
            tiltStop.text = m["StopLen"]
        }
    }
    function load(type) {
        if (!hasFollow)
            return
        var m = _follow.getParam(type)
        if (!m)
            return
        fill(m)
        tmp = {}
        for (var k in m)
            loadValue(k, m[k])
        // Both forms share the pick-down key: the shown form's value is the one sent.
        loadValue("PickDownBoundary", m["PickDownBoundary"])
        saveCache()
    }
    function showForm() { load(form.currentIndex === 0 ? 1 : 2) }

    onVisibleChanged: {
        if (!visible || !hasFollow)
            return
        var m = _follow.getParam(1)
        form.currentIndex = m && Number(m["BoundaryType"]) === 1 ? 1 : 0
        showForm()
    }
    onSigCancelSave: { fill(lastTmp); tmp = JSON.parse(JSON.stringify(lastTmp)) }
    onSigGetUiData: {
        tmp["BoundaryType"] = form.currentIndex
        if (form.currentIndex === 0) {
            var f = ordinaryFields()
            for (var i = 0; i < 4; ++i)
                tmp[ordinaryKeys[i]] = f[i].text
        } else {
            var values = [p1.value[0], p1.value[1], p2.value[0], p2.value[1], p3.value[0], p3.value[1], p4.value[0], p4.value[1]]
            for (var j = 0; j < 8; ++j)
                tmp[tiltKeys[j]] = values[j]
            tmp["PickDownBoundary"] = p5.text
            tmp["StopLen"] = tiltStop.text
        }
    }

    BeltSketch {
        id: sketch
        x: 16
        y: 12
        kind: form.currentIndex
        beltIndex: page.hasFollow ? _follow.beltIndex : 0
        labels: ["工作上界", "拾取下界", "工作下界", "移动方向"]
    }

    Column {
        x: sketch.x + sketch.width + 24
        y: 12
        spacing: 12
        GComboBox {
            id: form
            objectName: "followBoundaryForm"
            width: 170; height: 32
            model: ["普通上下界", "倾斜上下界"]
            onActivated: page.addValue("BoundaryType", index)
            onCurrentIndexChanged: if (page.visible) page.showForm()
        }

        Column {
            visible: form.currentIndex === 0
            spacing: 12
            Repeater {
                id: ordinary
                model: [["工作上界", "WorkUpBoundary"], ["拾取下界", "PickDownBoundary"], ["工作下界", "WorkDownBoundary"]]
                ParamLine {
                    objectName: "followBound" + modelData[1]
                    label: modelData[0]
                    labelWidth: 80
                    unit: "mm"
                    buttonText: "取当前点"
                    onEdited: page.addValue(modelData[1], text)
                    onClicked: {
                        page.record("点击 跟随工艺->普通上下界->取当前点")
                        if (!page.hasFollow || typeof _follow.getCurPos !== "function")
                            return
                        var p = _follow.getCurPos(0)
                        if (p && p.length === 1) {
                            text = p[0]
                            page.addValue(modelData[1], p[0])
                        }
                    }
                }
            }
            ParamLine {
                id: stopLen
                label: "停止距离"
                labelWidth: 80
                unit: "mm"
                editType: 11
                onEdited: page.addValue("StopLen", text)
            }
        }

        Column {
            visible: form.currentIndex === 1
            spacing: 8
            Repeater {
                model: [["工作上界", "P1:"], ["", "P2:"], ["工作下界", "P3:"], ["", "P4:"]]
                Row {
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        width: 72
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.qtr(modelData[0])
                        font.pixelSize: 16
                        color: GColor.gray8
                    }
                    ParamGroup {
                        id: pointGroup
                        title: modelData[1]
                        titleWidth: 28
                        editWidth: 66
                        model: [{name: "X", unit: "mm"}, {name: "Y", unit: "mm"}]
                        Component.onCompleted: page.registerPoint(modelData[1], pointGroup)
                        onSigValueChanged: page.modifyed = true
                    }
                    GButton {
                        height: 32; autoWidth: true; minWidth: 80; fontSize: 14
                        text: page.qtr("取当前点")
                        onClicked: {
                            page.record("点击 跟随工艺->倾斜上下界->取当前点")
                            if (!page.hasFollow || typeof _follow.getCurPos !== "function")
                                return
                            var p = _follow.getCurPos(1)
                            if (p && p.length === 2) {
                                pointGroup.setValue(0, p[0])
                                pointGroup.setValue(1, p[1])
                                page.modifyed = true
                            }
                        }
                    }
                }
            }
            ParamLine {
                id: p5
                objectName: "followTiltP5"
                label: "拾取下界偏移值"
                labelWidth: 140
                editWidth: 80
                unit: "mm"
                editType: 11
                buttonText: "取当前点"
                onEdited: page.addValue("PickDownBoundary", text)
                onClicked: {
                    page.record("点击 跟随工艺->倾斜上下界->拾取下界偏移值->取当前点")
                    if (!page.hasFollow || typeof _follow.getCurPos !== "function")
                        return
                    var p = _follow.getCurPos(2)
                    if (p && p.length >= 1) {
                        text = p[0]
                        page.addValue("PickDownBoundary", p[0])
                    }
                }
            }
            ParamLine {
                id: tiltStop
                label: "停止距离"
                labelWidth: 140
                editWidth: 80
                unit: "mm"
                editType: 11
                onEdited: page.addValue("StopLen", text)
            }
        }
    }

    // The four point groups by their titles.
    property var points: ({})
    readonly property var p1: points["P1:"] || dummy
    readonly property var p2: points["P2:"] || dummy
    readonly property var p3: points["P3:"] || dummy
    readonly property var p4: points["P4:"] || dummy
    readonly property QtObject dummy: QtObject {
        property var value: ["0", "0"]
        function setValue(i, v) { return false }
    }
    function registerPoint(name, group) {
        var copy = points
        copy[name] = group
        points = copy
        pointsChanged()
    }
    readonly property var workUp: ordinary.count > 0 ? ordinary.itemAt(0) : dummyLine
    readonly property var pickDown: ordinary.count > 1 ? ordinary.itemAt(1) : dummyLine
    readonly property var workDown: ordinary.count > 2 ? ordinary.itemAt(2) : dummyLine
    readonly property QtObject dummyLine: QtObject { property string text }
}
