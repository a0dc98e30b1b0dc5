import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Motion page of the control panel: jog speed, jog mode and the user-defined step sizes.
Rectangle {
    id: page
    objectName: "motionControlPage"

    readonly property var modeTitles: ["连续运动", "寸动G1", "寸动G2", "寸动G3", "寸动U"]
    readonly property var presets: [["0.000", "0.000", "0.000"], ["0.050", "0.050", "0.050"],
                                    ["0.500", "0.500", "0.500"], ["2.000", "2.000", "2.000"]]
    readonly property var stepLabels: ["关节步长  (°/mm)", "位置步长  (mm)", "姿态步长  (°)"]
    property var customSteps: ["0.010", "0.010", "0.010"]
    property bool speedFromModel: false
    property bool modeFromModel: false
    readonly property bool hasProxy: typeof _motionControl !== "undefined" && _motionControl

    function record(text) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(text)
    }
    function showSpeed(value) {
        speedFromModel = true
        slider.value = value
        speedFromModel = false
    }
    function showMode(mode) {
        modeFromModel = true
        modeBar.currentIndex = mode
        modeFromModel = false
    }
    function applySpeed(value) {
        if (!hasProxy)
            return false
        var done = _motionControl.setSpeed(value)
        return done
    }
    function refresh() {
        if (!hasProxy)
            return
        showSpeed(_motionControl.getSpeed())
        var mode = _motionControl.getMotionMode()
        showMode(mode)
        if (mode === 4)
            customSteps = _motionControl.getMotionParam()
    }

    width: 560
    height: parent ? parent.height : 480
    color: GColor.bGray1

    Text {
        x: 16
        y: 20
        text: TR.qtr("速度设置")
        font.pixelSize: 14
        color: GColor.gray8
    }

    GSlider {
        id: slider
        objectName: "speedSlider"
        x: 48
        y: 48
        width: 458
        height: 64
        from: 1
        to: 100
        stepSize: 1
        onPressedChanged: {
            if (pressed || !page.hasProxy)
                return
            page.record(TR.qtr("轴操作面板->设置速度") + Math.round(value))
            if (!_motionControl.setSpeed(Math.round(value)))
                page.showSpeed(_motionControl.getSpeed())
        }
        onValueChanged: {
            if (page.speedFromModel || !page.hasProxy)
                return
            if (!_motionControl.checkSetSpeedStatus())
                page.showSpeed(_motionControl.getSpeed())
        }
        onSigNodePressed: {
            if (!page.hasProxy)
                return
            page.record(TR.qtr("轴操作面板->设置速度") + nodeValue)
            _motionControl.setSpeed(nodeValue)
            page.showSpeed(_motionControl.getSpeed())
        }
    }

    Row {
        id: speedButtons
        x: 96
        y: slider.y + slider.height + 12
        spacing: 16
        Repeater {
            model: [-5, -1, 1, 5]
            GGeneralButton {
                objectName: "speedStep" + modelData
                width: 80
                height: 32
                text: (modelData > 0 ? "+" : "") + modelData
                onClicked: {
                    if (!page.hasProxy)
                        return
                    page.record(TR.qtr("轴操作面板->设置速度" + text))
                    var v = Math.max(1, Math.min(100, _motionControl.getSpeed() + modelData))
                    _motionControl.setSpeed(v)
                    page.showSpeed(_motionControl.getSpeed())
                }
            }
        }
    }

    Text {
        id: modeTitle
        x: 16
        y: speedButtons.y + 32 + 28
        text: TR.qtr("运动模式")
        font.pixelSize: 14
        color: GColor.gray8
    }

    GTabBarBox {
        id: modeBar
        objectName: "modeBar"
        x: 20
        y: modeTitle.y + modeTitle.height + 8
        width: 520
        itemWidth: 104
        bgColorSelected: GColor.brandColor10
        txtColorSelected: GColor.gray1
        titleList: page.modeTitles.map(function(t) { return TR.qtr(t) })
        onCurrentIndexChanged: {
            if (!page.modeFromModel && page.hasProxy) {
                page.record(TR.qtr("轴操作面板->切换") + titleList[currentIndex])
                if (!_motionControl.setMotionMode(currentIndex)) {
                    page.showMode(_motionControl.getMotionMode())
                    return
                }
            }
            if (currentIndex === 4 && page.hasProxy)
                page.customSteps = _motionControl.getMotionParam()
        }
    }

    Rectangle {
        id: stepArea
        x: 20
        y: modeBar.y + modeBar.height + 12
        width: 520
        height: 138
        radius: 4
        color: GColor.grayB1

        Row {
            x: 18
            y: 16
            spacing: 20
            Repeater {
                model: 3
                Column {
                    spacing: 8
                    width: 148
                    Text {
                        textFormat: Text.PlainText
                        text: TR.qtr(page.stepLabels[index])
                        font.pixelSize: 14
                        color: GColor.gray7
                    }
                    GLineEdit {
                        objectName: "stepField" + index
                        minWitdh: 148
                        height: 32
                        keyboardHints: TPV.TP.KbDigits
                        validator: TPV.GDoubleValidator { bottom: 0.010; top: 10.000; decimals: 3 }
                        enabled: modeBar.currentIndex === 4
                        text: modeBar.currentIndex === 4 ? page.customSteps[index]
                                                         : page.presets[Math.max(0, Math.min(3, modeBar.currentIndex))][index]
                        onTextEdited: {
                            var steps = page.customSteps.slice()
                            steps[index] = text
                            page.customSteps = steps
                        }
                    }
                }
            }
        }
        Rectangle {
            visible: modeBar.currentIndex === 4
            x: 18
            y: 84
            width: 482
            height: 1
            color: GColor.gray4
        }
        GMainButton {
            objectName: "saveSteps"
            visible: modeBar.currentIndex === 4
            x: parent.width - width - 18
            y: 96
            width: 80
            height: 32
            text: TR.qtr("保存")
            onClicked: {
                page.record(TR.qtr("轴操作面板->定制寸动步长")
                            + TR.qtr("(%1，%2，%3)").arg(page.customSteps[0]).arg(page.customSteps[1]).arg(page.customSteps[2]))
                if (page.hasProxy)
                    _motionControl.setMotionParam(page.customSteps)
            }
        }
    }

    Connections {
        target: page.hasProxy ? _motionControl : null
        function onSpeedChanged(speed) { page.showSpeed(speed) }
        function onMotionModeChanged(mode) { page.showMode(mode) }
    }

    Component.onCompleted: refresh()
    onVisibleChanged: if (visible) refresh()
}
