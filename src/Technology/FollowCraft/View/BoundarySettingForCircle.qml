import QtQuick 2.14
import TPControls 1.0

// Set-up step 4 on a disc: the bounds as angles of the disc and the stop angle.
BasePage {
    id: page
    objectName: "followBoundaryCircle"

    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null
    readonly property var keys: ["WorkUpBoundary", "PickDownBoundary", "WorkDownBoundary"]

    function fill(m) {
        if (!m)
            return
        for (var i = 0; i < 3; ++i)
            if (m[keys[i]] !== undefined)
                lines.itemAt(i).text = m[keys[i]]
        if (m["StopLen"] !== undefined)
            stopLen.text = m["StopLen"]
    }
    onVisibleChanged: {
        if (!visible || !hasFollow)
            return
        var m = _follow.getParam(3)
        if (!m)
            return
        fill(m)
        tmp = {}
        for (var k in m)
            loadValue(k, m[k])
        loadValue("BoundaryType", 2)      // the disc's arc boundary
        saveCache()
    }
    onSigCancelSave: { fill(lastTmp); tmp = JSON.parse(JSON.stringify(lastTmp)) }
    onSigGetUiData: {
        for (var i = 0; i < 3; ++i)
            tmp[keys[i]] = lines.itemAt(i).text
        tmp["StopLen"] = stopLen.text
        tmp["BoundaryType"] = 2
    }

    BeltSketch {
        id: sketch
        x: 16
        y: 12
        kind: 2
        beltIndex: page.hasFollow ? _follow.beltIndex : 0
        labels: ["工作下界", "拾取下界", "旋转方向", "工作上界"]
    }

    Column {
        x: sketch.x + sketch.width + 24
        y: 12
        spacing: 12
        Repeater {
            id: lines
            model: [["工作上界", "WorkUpBoundary"], ["拾取下界", "PickDownBoundary"], ["工作下界", "WorkDownBoundary"]]
            ParamLine {
                objectName: "followCircle" + modelData[1]
                label: modelData[0]
                labelWidth: 80
                editWidth: 100
                maximumLength: 11
                unit: "°"
                buttonText: "取当前点"
                onEdited: page.addValue(modelData[1], text)
                onClicked: {
                    page.record("点击 跟随工艺->圆盘型边界参数设置->取当前点")
                    if (!page.hasFollow || typeof _follow.getCurPos !== "function")
                        return
                    var p = _follow.getCurPos(3)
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
            editWidth: 100
            unit: "°"
            editType: 11
            onEdited: page.addValue("StopLen", text)
        }
    }
}
