import QtQuick 2.14
import TPTemplates 1.0 as TPV
import TPControls 1.0

// Wizard page "编码器校准": two taught positions give the belt's encoder resolution; the
// direction, the filter and the resolution itself can also be set by hand.
BasePage {
    id: page
    objectName: "encoderResolutionSetting"

    pageId: 1

    readonly property bool discBelt: typeof _follow !== "undefined" && _follow && _follow.beltType === 1
    readonly property bool slaveBelt: typeof _follow !== "undefined" && _follow && _follow.isSlave === true
    readonly property string unit: discBelt ? "pulse/°" : "pulse/mm"
    property bool loading: false

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function param(type) {
        return typeof _follow !== "undefined" && _follow && typeof _follow.getParam === "function"
                ? _follow.getParam(type) : undefined
    }
    function collect() {
        tmp["EncoderDir"] = direction.selectedIndex === 0
        tmp["EncoderFilt"] = filter.selectedIndex === 0
        tmp["EncoderResolutionRatio"] = resolution.text
        tmp["point1"] = point1.values()
        tmp["point2"] = point2.values()
    }
    function show(values) {
        loading = true
        direction.selectedIndex = values["EncoderDir"] === false ? 1 : 0
        filter.selectedIndex = values["EncoderFilt"] === false ? 1 : 0
        resolution.text = values["EncoderResolutionRatio"] !== undefined ? String(values["EncoderResolutionRatio"]) : "0.00"
        if (values["point1"])
            point1.setValues(values["point1"])
        if (values["point2"])
            point2.setValues(values["point2"])
        loading = false
    }
    function load() {
        var p = param(6)
        if (!p)
            return
        var points = p["Points"]
        if (!points || points.length !== 2) {
            console.log("points len error")
            return
        }
        var rows = []
        for (var i = 0; i < 2; ++i)
            rows.push([points[i]["RobotX"], points[i]["RobotY"], points[i]["RobotZ"], points[i]["EncoderPos"]])
        show({"EncoderDir": p["EncoderDir"], "EncoderFilt": p["EncoderFilt"],
              "EncoderResolutionRatio": p["EncoderResolutionRatio"], "point1": rows[0], "point2": rows[1]})
        collect()
        saveCache()
        modifyed = false
    }
    // A resolution of 0 makes no belt tracking: the step is refused, and allowed again as
    // soon as a resolution is set.
    function checkStep() {
        var ok = Number(resolution.text) !== 0
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup) {
            if (ok)
                _globalTipPopup.withdraw("followCraft/encoderResolution")
            else
                _globalTipPopup.raiseTip(0, 2, qtr("编码器分辨率不能为0"), "followCraft/encoderResolution")
        }
        if (frame) {
            frame.passNext = ok
            frame.passLast = ok
        }
        return ok
    }
    function take(row, which) {
        record("点击 跟随工艺->编码器分辨率设置->" + which)
        var pos = _follow.getConveyorPos()
        if (pos && pos.length === 4) {
            row.setValues(pos)
            addValue(row === point1 ? "point1" : "point2", row.values())
        }
    }

    onVisibleChanged: if (visible) load()
    Component.onCompleted: if (visible) load()
    onSigGetUiData: collect()
    onSigbeforeNext: checkStep()
    onSigbeforeLast: checkStep()
    onSigCancelSave: { show(lastTmp); modifyed = false }

    Connections {
        target: typeof _follow !== "undefined" ? _follow : null
        ignoreUnknownSignals: true
        function onSigEncoderResValue(value) { resolution.text = String(value); page.addValue("EncoderResolutionRatio", resolution.text) }
        function onSigchangeEncoderDirection(forward) { direction.selectedIndex = forward ? 0 : 1; page.addValue("EncoderDir", forward) }
    }

    Column {
        x: 24
        y: 16
        spacing: 10

        CalibPointRow {
            id: point1
            objectName: "point1"
            buttonText: "取第一点"
            onTake: page.take(point1, "取第一点")
            onEdited: page.addValue("point1", values())
        }
        CalibPointRow {
            id: point2
            objectName: "point2"
            buttonText: "取第二点"
            onTake: page.take(point2, "取第二点")
            onEdited: page.addValue("point2", values())
        }
        Row {
            spacing: 12
            GButton {
                objectName: "calculate"
                width: 88
                height: 32
                text: page.qtr("计算")
                onClicked: {
                    page.record("点击 跟随工艺->编码器分辨率设置->计算")
                    _follow.calEncoderRatio(point1.values(), point2.values())
                }
            }
            GButton {
                objectName: "verify"
                height: 32
                autoWidth: true
                text: page.qtr("分辨率验证")
                onClicked: {
                    page.record("点击 跟随工艺->编码器分辨率设置->分辨率验证")
                    verification.open()
                }
            }
        }
        Row {
            spacing: 12
            height: 32
            Text {
                textFormat: Text.PlainText
                width: 100; height: 32
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16; color: GColor.gray8
                text: page.qtr("编码器方向")
            }
            GRadio {
                id: direction
                objectName: "direction"
                anchors.verticalCenter: parent.verticalCenter
                spacingValue: 24
                selectedIndex: 0
                optionList: [page.qtr("正向+"), page.qtr("反向-")]
                onClicked: page.addValue("EncoderDir", selectedIndex === 0)
            }
            Item { width: 48; height: 1 }
            Text {
                textFormat: Text.PlainText
                width: 100; height: 32
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16; color: GColor.gray8
                text: page.qtr("编码器滤波")
            }
            GRadio {
                id: filter
                objectName: "filter"
                anchors.verticalCenter: parent.verticalCenter
                spacingValue: 24
                selectedIndex: 0
                optionList: [page.qtr("开启"), page.qtr("关闭")]
                onClicked: {
                    page.addValue("EncoderFilt", selectedIndex === 0)
                    if (selectedIndex === 1 && page.visible && !page.loading)
                        filterBox.open()
                }
            }
        }
        Row {
            spacing: 12
            Text {
                textFormat: Text.PlainText
                width: 100; height: 32
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16; color: GColor.gray8
                text: page.qtr("编码器分辨率")
            }
            GLineEdit {
                id: resolution
                objectName: "resolution"
                minWitdh: 100
                keyboardHints: TPV.TP.KbDigits
                keyboardTitle: page.qtr("编码器分辨率")
                editType: 7
                text: "0.00"
                onEditingFinished: {
                    if (text === "")
                        text = "0.00"
                    page.addValue("EncoderResolutionRatio", text)
                }
            }
            Text {
                textFormat: Text.PlainText
                height: 32
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16; color: GColor.gray7
                text: page.unit
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: page.slaveBelt
            font.pixelSize: 14; color: GColor.r6
            text: "※" + page.qtr("注意：编码器方向需要与主机设置相同")
        }
        Text {
            textFormat: Text.PlainText
            visible: page.slaveBelt
            font.pixelSize: 14; color: GColor.r6
            text: "※" + page.qtr("注意：编码器分辨率需要与主机设置相同")
        }
    }

    EncoderResolutionVerification {
        id: verification
        objectName: "verification"
        discBelt: page.discBelt
    }

    GMessageBox {
        id: filterBox
        objectName: "filterBox"
        title: page.qtr("提示")
        content1: page.qtr("选择关闭后会降低编码器抗干扰性，建议保持开启状态，是否确定关闭?")
        level: level_Warning
        type: type_Ok
        onClosed: {
            if (btnId !== ok_Btn) {
                filter.selectedIndex = 0
                page.addValue("EncoderFilt", true)
            }
        }
    }
}
