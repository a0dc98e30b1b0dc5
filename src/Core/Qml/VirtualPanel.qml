import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPSingleton 1.0
import "ControlPanel"

// The virtual key panel at the right of the PC window: mode keys, enabling key, emergency
// stop, jog keys, program keys and custom keys.  On the pendant it exists hidden and the
// pendant's program keys ("m_device") call the handlers its keys call, so both behave alike.
// The keys are made when the panel first shows (the PC layout): on the pendant only its
// state and its handlers exist.
//
// The jog keys, the enabling key, start and forward are hold-to-run: their stop goes out on
// every road a press can end (HoldToRun).  No handler calls the controller itself or waits:
// the enabling and emergency requests go to threads of their own, the jog, start and step
// presses and their stops to the program's line of hold-to-run commands, so a release is
// never lost and always returns at once; the start's answer comes back as a signal.  Every
// key sends its request first and writes the operation log after it (the log writes a
// file).  Refusals and failed stops are reported by the proxy.
Item {
    id: panel
    objectName: "virtualPanel"

    readonly property string imageRoot: "qrc:/resource/virtual_panel/"
    readonly property var mode_auto_image: ["mode_auto_default.svg", "mode_auto_selected.svg"]
    readonly property var mode_mannual_low_image: ["mode_manual_low_default.svg", "mode_manual_low_selected.svg"]
    readonly property var mode_mannual_high_image: ["mode_manual_high_default.svg", "mode_manual_high_selected.svg"]
    readonly property var chinese_emergency_btn: ["foreign_emergency_off.png", "foreign_emergency_on.png"]
    readonly property var foreign_emergency_btn: ["foreign_emergency_off.png", "foreign_emergency_on.png"]
    readonly property var chinese_enable_btn: ["enable_btn_normal.png", "enable_btn_press.png"]
    readonly property var foreign_enable_btn: ["foreign_enable_btn_normal.png", "foreign_enable_btn_press.png"]
    readonly property bool foreign: typeof Cfg !== "undefined" && Cfg && Cfg.get("virtualPanel", "foreignIcon") === true

    property int selectedMode: 1          // 1 manual low, 2 manual high, 3 automatic
    property bool enableOn: false
    property bool emergencyOn: false
    readonly property bool hasPanel: typeof m_VPanel !== "undefined" && m_VPanel

    signal sigSwitchToAutoMode()
    signal sigSwitchToManualLowMode()
    signal sigSwitchToManualHighMode()
    signal sigCheckTrajectoryRecovery(int mode)
    signal sigKswAndDevModeDiff()
    signal sigKswAndDevModeSame()

    function record(pressed, name) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(TR.qtr((pressed ? "按下按钮：" : "抬起按钮：") + name))
    }
    function inEditor() {
        return Singleton.curWindowName === Singleton.editorWindowName
    }
    // The press returns at once; the trajectory-recovery case comes with sigStartAnswered.
    function startPressed() {
        if (hasPanel) {
            if (inEditor())
                m_VPanel.startRun()
            else
                m_VPanel.showRunningNeedInEditorView()
        }
        record(true, "启动")
    }
    function startReleased() {
        // Stops exactly the run this key's press started (none outside the programming page).
        if (hasPanel)
            m_VPanel.releaseStartKey(false)
        record(false, "启动")
    }
    function forwardPressed() {
        if (hasPanel) {
            if (inEditor())
                m_VPanel.nextStep()
            else
                m_VPanel.showRunningNeedInEditorView()
        }
        record(true, "前进")
    }
    function forwardReleased() {
        if (hasPanel)
            m_VPanel.releaseStartKey(true)
        record(false, "前进")
    }
    function stopPressed() {
        if (hasPanel)
            m_VPanel.stopRun()
        record(true, "停止")
    }
    function selectMode(mode) { selectedMode = mode }
    function openControlPanel() {
        record(true, "控制面板")
        if (typeof _controlPanel !== "undefined" && _controlPanel)
            _controlPanel.setVisible()
    }

    width: 207
    height: 496

    component PictureKey: Image {
        property string normal
        property string pressedImage: normal
        property bool down: false
        width: 48
        height: 32
        source: panel.imageRoot + (down ? pressedImage : normal)
    }

    // The keys, made when the panel first shows and kept from then on.
    Loader {
        id: keys
        objectName: "virtualPanelKeys"
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            Item {
                // ---- mode keys, enabling key, emergency stop ------------------------------------

                Item {
                    id: topArea
                    x: (parent.width - width) / 2
                    y: 13
                    width: 170
                    height: 68

                    Row {
                        width: 90
                        height: 28
                        Repeater {
                            model: [[3, panel.mode_auto_image, "自动模式"], [1, panel.mode_mannual_low_image, "手动低速模式"],
                                    [2, panel.mode_mannual_high_image, "手动高速模式"]]
                            Image {
                                objectName: "modeKey" + modelData[0]
                                width: 30
                                height: 28
                                source: panel.imageRoot + modelData[1][panel.selectedMode === modelData[0] ? 1 : 0]
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: {
                                        panel.record(true, modelData[2])
                                        // The mode as the panel last heard it: the key asks the controller nothing.
                                        if (!panel.hasPanel || panel.selectedMode === modelData[0])
                                            return
                                        if (modelData[0] === 3)
                                            panel.sigSwitchToAutoMode()
                                        else if (modelData[0] === 1)
                                            m_VPanel.setModeToManualLow()
                                        else
                                            panel.sigSwitchToManualHighMode()
                                    }
                                }
                            }
                        }
                    }

                    Image {
                        objectName: "enableKey"
                        y: 68 - height
                        width: 90
                        height: 26
                        source: panel.imageRoot + (panel.foreign ? panel.foreign_enable_btn : panel.chinese_enable_btn)[panel.enableOn ? 1 : 0]
                        // Hold to run: enabled while held, never latched.
                        HoldToRun {
                            id: enableHold
                            objectName: "enableHold"
                            anchors.fill: parent
                            onStarted: {
                                panel.record(true, "使能")
                                if (panel.hasPanel)
                                    m_VPanel.setEnable(true)
                            }
                            onStopped: {
                                if (panel.hasPanel)
                                    m_VPanel.setEnable(false)
                                panel.record(false, "使能")
                            }
                        }
                    }

                    Image {
                        objectName: "emergencyKey"
                        x: parent.width - width
                        width: 68
                        height: 68
                        source: panel.imageRoot + (panel.foreign ? panel.foreign_emergency_btn : panel.chinese_emergency_btn)[panel.emergencyOn ? 1 : 0]
                        // The request goes out without waiting (the proxy keeps the latest wish), so
                        // the release is seen and the next tap counts: it toggles the operator's last
                        // wish while a request is under way.
                        MouseArea {
                            objectName: "emergencyArea"
                            anchors.fill: parent
                            // The request first, the operation log after it (the log writes a file).
                            onPressed: {
                                if (panel.hasPanel)
                                    m_VPanel.toggleEmergency()
                                panel.record(true, "快速停机")
                            }
                        }
                    }
                }

                // ---- jog keys -------------------------------------------------------------------

                Column {
                    id: jogArea
                    objectName: "jogArea"
                    x: (parent.width - 168) / 2
                    y: topArea.y + topArea.height + 22
                    spacing: 8
                    Repeater {
                        model: [["J1-/X-", "moveXReverse", "J1+/X+", "moveXPostive"], ["J2-/Y-", "moveYReverse", "J2+/Y+", "moveYPostive"],
                                ["J3-/Z-", "moveZReverse", "J3+/Z+", "moveZPostive"], ["J4-/RZ-", "moveAReverse", "J4+/RZ+", "moveAPostive"],
                                ["J5-/RY-", "moveBReverse", "J5+/RY+", "moveBPostive"], ["J6-/RX-", "moveCReverse", "J6+/RX+", "moveCPostive"]]
                        Row {
                            readonly property var keys: modelData
                            spacing: 8
                            Repeater {
                                model: 2
                                Rectangle {
                                    readonly property string label: keys[index * 2]
                                    readonly property string method: keys[index * 2 + 1]
                                    objectName: "jogKey_" + method
                                    width: 80
                                    height: 32
                                    radius: 4
                                    color: hold.held ? GColor.brandColor10 : GColor.bGray8
                                    border.color: GColor.bGray6
                                    Text {
                                        textFormat: Text.PlainText
                                        anchors.centerIn: parent
                                        text: parent.label
                                        font.pixelSize: 14
                                        color: GColor.gray1
                                    }
                                    HoldToRun {
                                        id: hold
                                        objectName: "jogHold_" + parent.method
                                        anchors.fill: parent
                                        // The command first, the operation log after it: the log
                                        // writes a file and must not delay the stop.
                                        onStarted: {
                                            if (panel.hasPanel)
                                                m_VPanel[parent.method](true)
                                            panel.record(true, parent.label)
                                        }
                                        onStopped: {
                                            if (panel.hasPanel)
                                                m_VPanel[parent.method](false)
                                            panel.record(false, parent.label)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // ---- program keys ---------------------------------------------------------------

                Grid {
                    id: programArea
                    x: (parent.width - 160) / 2
                    y: customArea.y - 16 - 72
                    columns: 3
                    spacing: 8
                    PictureKey {
                        objectName: "backKey"
                        normal: "key_back.png"
                        MouseArea {
                            anchors.fill: parent
                            onPressed: panel.record(true, "后退")
                            onReleased: panel.record(false, "后退")
                        }
                    }
                    PictureKey {
                        objectName: "forwardKey"
                        normal: "key_forward.png"
                        down: forwardHold.held
                        HoldToRun {
                            id: forwardHold
                            objectName: "forwardHold"
                            anchors.fill: parent
                            onStarted: panel.forwardPressed()
                            onStopped: panel.forwardReleased()
                        }
                    }
                    PictureKey {
                        objectName: "mechUnitKey"
                        normal: "key_mechunit_normal.png"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                panel.record(true, "机械单元")
                                if (panel.hasPanel)
                                    m_VPanel.switchActiveMechUnit()
                            }
                        }
                    }
                    PictureKey {
                        objectName: "startKey"
                        normal: "key_start_normal.png"
                        pressedImage: "key_start_press.png"
                        down: startHold.held
                        HoldToRun {
                            id: startHold
                            objectName: "startHold"
                            anchors.fill: parent
                            onStarted: panel.startPressed()
                            onStopped: panel.startReleased()
                        }
                    }
                    PictureKey {
                        objectName: "stopKey"
                        normal: "key_stop_normal.png"
                        pressedImage: "key_stop_press.png"
                        down: stopArea.pressed
                        MouseArea {
                            id: stopArea
                            anchors.fill: parent
                            onPressed: panel.stopPressed()
                        }
                    }
                    PictureKey {
                        objectName: "controlPanelKey"
                        normal: "key_control_panel_normal.png"
                        pressedImage: "key_control_panel_press.png"
                        down: controlPanelArea.pressed
                        MouseArea {
                            id: controlPanelArea
                            anchors.fill: parent
                            onClicked: panel.openControlPanel()
                        }
                    }
                }

                Row {
                    id: customArea
                    x: (parent.width - width) / 2
                    y: parent.height - 10 - 32
                    spacing: 8
                    Repeater {
                        model: 4
                        Image {
                            width: 36
                            height: 32
                            source: panel.imageRoot + "key_custom" + (index + 1) + ".png"
                        }
                    }
                }
            }
        }
    }
    onVisibleChanged: if (visible) keys.active = true
    Component.onCompleted: if (visible) keys.active = true

    // ---- the proxy and the pendant's program keys ------------------------------------------

    Connections {
        target: panel.hasPanel ? m_VPanel : null
        function onSigEnableChanged(enable) { panel.enableOn = enable }
        function onSigEmergencyChanged(state) { panel.emergencyOn = state }
        function onSigModeToAuto(isHandheldTP) {
            if (isHandheldTP) panel.sigSwitchToAutoMode(); else panel.selectMode(3)
        }
        function onSigModeToManualLow(isHandheldTP) {
            if (isHandheldTP) panel.sigSwitchToManualLowMode(); else panel.selectMode(1)
        }
        function onSigModeToManualHigh(isHandheldTP) {
            if (isHandheldTP) panel.sigSwitchToManualHighMode(); else panel.selectMode(2)
        }
        function onSigKeySwitchAndDeviceModeDiff() { panel.sigKswAndDevModeDiff() }
        function onSigKeySwitchAndDeviceModeSame() { panel.sigKswAndDevModeSame() }
        function onSigStartAnswered(forward, result) {
            if (result >= 1 && result <= 3)
                panel.sigCheckTrajectoryRecovery(result)
        }
    }

    // A hardware key held while its state changes behaves as the virtual key.
    property bool hardStart: false
    property bool hardForward: false
    Connections {
        target: typeof m_device !== "undefined" ? m_device : null
        ignoreUnknownSignals: true
        function onKeyControlPanel() { panel.openControlPanel() }
        function onKeyStart(state) {
            if (state === 1 && !panel.hardStart) { panel.hardStart = true; panel.startPressed() }
            else if (state !== 1 && panel.hardStart) { panel.hardStart = false; panel.startReleased() }
        }
        function onKeyStop(state) { if (state === 1) panel.stopPressed() }
        function onKeyNext(state) {
            if (state === 1 && !panel.hardForward) { panel.hardForward = true; panel.forwardPressed() }
            else if (state !== 1 && panel.hardForward) { panel.hardForward = false; panel.forwardReleased() }
        }
        function onKeyBack(state) { panel.record(state === 1, "后退") }
    }
}
