import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPSingleton 1.0
import TPVirtualKeyboard 1.0

// The whole window: the PC frame (title bar, virtual panel place) or the bare pendant
// screen, the operator view, the run-mode and trajectory dialogs, the keyboard panel, the
// pendant's screen saver and the input blocker of the waiting indicator.
Item {
    id: frame
    objectName: "mainWindowFrame"

    // The one "this is the pendant" value of the QML: the root window's.
    readonly property bool isPC: mainWindow.isPC
    readonly property bool isPendant: !isPC
    readonly property alias view: mainView
    property bool isToAuto: false
    // Each run-mode event counts up: a change that waited (save, parse) stops when the key
    // switch moved meanwhile, instead of going on to the old target mode.
    property int modeRequest: 0

    width: mainWindow.windowWidth
    height: mainWindow.windowHeight

    function record(text) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(TR.qtr(text))
    }
    function hasPanel() { return typeof m_VPanel !== "undefined" && m_VPanel }
    function hasDetails() { return typeof m_projectDetails !== "undefined" && m_projectDetails }

    // PC frame: the PC layout's only.
    Loader {
        anchors.fill: parent
        active: frame.isPC
        sourceComponent: Component {
            Rectangle {
                objectName: "pcFrame"
                radius: 10
                gradient: Gradient {
                    GradientStop { position: 0; color: "#615E5E" }
                    GradientStop { position: 1; color: "#3A3A3A" }
                }
                Rectangle {
                    x: mainWindow.leftMargin - 2
                    y: mainWindow.topMargin - 2
                    width: mainWindow.viewWidth + 4
                    height: mainWindow.viewHeight + 4
                    radius: 2
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#424242" }
                        GradientStop { position: 1; color: "#181818" }
                    }
                }
                Rectangle {
                    x: parent.width - width
                    y: 32
                    width: 207
                    height: 2
                    color: "#424242"
                }
                Text {
                    objectName: "windowTitle"
                    x: 12
                    height: 32
                    verticalAlignment: Text.AlignVCenter
                    text: "Pendara"
                    font.pixelSize: 12
                    color: GColor.gray1
                }
                Button {
                    id: closeButton
                    objectName: "closeButton"
                    x: parent.width - 12 - width
                    y: 0
                    width: 32
                    height: 32
                    icon.source: "qrc:/resource/win_close.svg"
                    background: Rectangle {
                        radius: 2
                        color: closeButton.pressed ? GColor.gray7 : closeButton.hovered ? GColor.gray6 : "transparent"
                    }
                    onClicked: {
                        frame.record("点击关闭窗口")
                        Qt.quit()
                    }
                }
                Button {
                    id: minimizeButton
                    objectName: "minimizeButton"
                    x: closeButton.x - 8 - width
                    width: 32
                    height: 32
                    icon.source: "qrc:/resource/win_minimize.svg"
                    background: Rectangle {
                        radius: 2
                        color: minimizeButton.pressed ? GColor.gray7 : minimizeButton.hovered ? GColor.gray6 : "transparent"
                    }
                    onClicked: {
                        frame.record("点击 最小化")
                        mainWindow.showMinimized()
                    }
                }
            }
        }
    }

    MainView {
        id: mainView
        x: mainWindow.leftMargin
        y: mainWindow.topMargin
        width: mainWindow.viewWidth
        height: mainWindow.viewHeight
    }

    // The virtual key panel in the PC window's right-hand strip; on the pendant it exists
    // hidden and the pendant's program keys press its keys.
    VirtualPanel {
        id: virtualPanel
        objectName: "virtualPanel"
        x: mainWindow.windowWidth - width
        y: mainWindow.topMargin
        height: mainWindow.windowHeight - mainWindow.topMargin
        visible: frame.isPC
        onSigSwitchToAutoMode: frame.onSwitchToAutoMode()
        onSigSwitchToManualLowMode: frame.onSwitchToManualLowMode()
        onSigSwitchToManualHighMode: frame.onSwitchToManualHighMode()
        onSigCheckTrajectoryRecovery: frame.onCheckTrajectoryRecovery(mode)
        onSigKswAndDevModeDiff: frame.onKswAndDevModeDiff()
        onSigKswAndDevModeSame: frame.onKswAndDevModeSame()
    }

    // The keyboard panel sits in the window's content item, where the window looks for it
    // and hands it the keys. It is made when the input method first shows and, once hidden,
    // let go of as a page out of sight is: its keys are a third of the home page's items.
    Loader {
        id: keyboard
        objectName: "SoftKeyboard"
        parent: mainWindow.contentItem
        active: false
        visible: Qt.inputMethod.visible
        x: mainWindow.windowWidth - mainWindow.rightMargin - width
        y: mainWindow.windowHeight - mainWindow.bottomMargin - height
        z: 1000011
        Keys.forwardTo: item ? [item] : []
        sourceComponent: Component { GInputPanel {} }
        onVisibleChanged: {
            if (visible) {
                keyboardRelease.stop()
                active = true
            } else if (active) {
                keyboardRelease.restart()
            }
        }
        Timer {
            id: keyboardRelease
            readonly property var body: mainView.bodyLoader.item
            interval: body ? Math.max(body.releaseAfterMs, 1) : 30000
            onTriggered: {
                if (keyboard.visible || typeof _body === "undefined" || !_body)
                    return
                // Not below a wait, where a handler of the keyboard may still be running.
                if (!_body.mayReleasePages()) {
                    restart()
                    return
                }
                keyboard.active = false
                _body.pagesReleased()
            }
        }
    }

    Loader {
        id: screenSaver
        objectName: "screenSaverLoader"
        parent: mainWindow.contentItem
        anchors.fill: parent
        z: 1000020
        active: frame.isPendant
        source: active ? "qrc:/Qml/ScreenSaver.qml" : ""
    }

    // While a blocking operation runs nothing may be operated: the blocker is a modal popup
    // over the whole window, stacked above every other popup (the login and password dialogs,
    // the edit dialogs, one that opens during the wait) and, through the overlay, above the
    // message boxes that attach themselves to "winRect". It opens with the wait, before the
    // indicator shows itself; only the keyboard and the screen saver lie above it.
    Popup {
        id: inputBlocker
        objectName: "inputBlocker"
        parent: Overlay.overlay
        x: 0
        y: 0
        z: 1000000
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        focus: false
        closePolicy: Popup.NoAutoClose
        visible: mainView.waitIsOpen
        // The button whose handler started the wait lets go of the press: a tap during the
        // wait reaches the blocker or the waiting indicator, never that button again.
        onVisibleChanged: if (visible && typeof mainWindow.releasePointerGrab === "function") mainWindow.releasePointerGrab()
        background: null
        enter: null
        exit: null
        // Modal without a dimmer: the popup makes one for every opening, with a context of
        // its own that lives as long as the popup does.
        dim: false
    }

    // ---- run-mode change --------------------------------------------------------------

    function onSwitchToManualLowMode() {
        ++modeRequest
        if (hasPanel())
            m_VPanel.setModeToManualLow()
        if (isPendant) {
            manualHighBox.close()
            autoBox.close()
            saveBox.close()
            modeFailedBox.close()
        }
    }
    function openModeBox(box) {
        ++modeRequest
        box.rtCloseBtnVisible = isPC
        box.type = isPC ? box.type_Ok : box.type_OnlyOk
        kswMismatchBox.close()
        box.open()
    }
    function onSwitchToManualHighMode() { openModeBox(manualHighBox) }
    function onSwitchToAutoMode() { openModeBox(autoBox) }
    function onKswAndDevModeDiff() { kswMismatchBox.open() }
    function onKswAndDevModeSame() { kswMismatchBox.close() }

    function askKeySwitchBack() {
        if (!isPendant || !hasPanel())
            return
        var connected = typeof m_connect !== "undefined" && m_connect && m_connect.getConnectStatus()
        if (m_VPanel.getKswMode() !== 1 && connected)
            modeFailedBox.open()
    }
    // Parses the project and sets the mode; stops when another mode event came meanwhile.
    function changeMode(toAuto) {
        var request = modeRequest
        Singleton.sigWaitingUndelay(TR.qtr("正在执行编译工程"))
        var parsed = hasPanel() ? m_VPanel.controllerParseProject(true) : -1
        Singleton.sigWaitingUndelay("")
        if (request !== modeRequest)
            return false
        if (parsed !== 0) {
            askKeySwitchBack()
            return false
        }
        var done = toAuto ? m_VPanel.setModeToAuto() : m_VPanel.setModeToManualHigh()
        if (!done)
            askKeySwitchBack()
        return done
    }
    function confirmMode(toAuto, text) {
        record(text)
        isToAuto = toAuto
        if (hasDetails() && m_projectDetails.isModified()) {
            saveBox.content2 = saveDetail()
            saveBox.open()
            return
        }
        changeMode(toAuto)
    }
    // The save sends every point file's working copy: the files with unsaved edits are named,
    // as the task page's save names them.
    function saveDetail() {
        return m_projectDetails.saveQuestionDetail(TR.qtr("若取消，将不继续执行切换模式的操作"))
    }
    function saveAndChange() {
        var request = modeRequest
        Singleton.sigWaitingUndelay(TR.qtr("正在保存工程"))
        var saved = hasDetails() ? m_projectDetails.saveProject() : 0
        Singleton.sigWaitingUndelay("")
        if (saved !== 0 || request !== modeRequest)
            return false
        return changeMode(isToAuto)
    }

    GMessageBox {
        id: manualHighBox
        objectName: "manualHighBox"
        parent: mainView
        attachTo: mainView
        title: TR.qtr("提示")
        content1: TR.qtr("确认切换到手动高速模式？")
        content2: TR.qtr("切换到此模式将允许高速调试，请注意安全")
        level: level_Warning
        onClosed: if (btnId === ok_Btn) frame.confirmMode(false, "确认切换到手动高速模式")
    }
    GMessageBox {
        id: autoBox
        objectName: "autoBox"
        parent: mainView
        attachTo: mainView
        title: TR.qtr("提示")
        content1: TR.qtr("确认切换到自动模式？")
        content2: TR.qtr("切换到此模式可运行工程，请确保环境安全")
        level: level_Warning
        onClosed: if (btnId === ok_Btn) frame.confirmMode(true, "确认切换到自动模式")
    }
    GMessageBox {
        id: modeFailedBox
        objectName: "modeFailedBox"
        parent: mainView
        attachTo: mainView
        title: TR.qtr("提示")
        content1: TR.qtr("切换模式失败，请将钥匙开关还原！")
        content2: TR.qtr("请根据当前状态或提示信息解决相关问题再尝试")
        level: level_Warning
        type: type_None
        rtCloseBtnVisible: false
    }
    GMessageBox {
        id: kswMismatchBox
        objectName: "kswMismatchBox"
        title: TR.qtr("提示")
        content1: TR.qtr("当前钥匙开关位置与设备模式不匹配")
        content2: TR.qtr("不影响正常使用，但注意后续切换钥匙开关位置至设备模式匹配位置时，将不予响应")
        level: level_Warning
        type: type_OnlyOk
        rtCloseBtnVisible: false
    }
    GMessageBox {
        id: saveBox
        objectName: "saveBox"
        parent: mainView
        attachTo: mainView
        title: TR.qtr("提示")
        content1: TR.qtr("检测到工程有修改，是否执行保存?")
        content2: TR.qtr("若取消，将不继续执行切换模式的操作")
        level: level_Warning
        type: type_Ok
        onClosed: {
            if (btnId === ok_Btn)
                frame.saveAndChange()
            else
                frame.askKeySwitchBack()
        }
    }
    GMessageBox {
        id: infoBox
        objectName: "trajectoryInfoBox"
        parent: mainView
        attachTo: mainView
        title: TR.qtr("提示")
        level: level_Info
        type: type_OnlyOk
        rtCloseBtnVisible: false
    }

    // A stop the controller did not take for a second: the enabling is ended and the
    // operator must press the emergency stop.
    GMessageBox {
        id: holdToRunAlarmBox
        objectName: "holdToRunAlarmBox"
        parent: mainView
        attachTo: mainView
        level: level_Failure
        type: type_OnlyOk
        rtCloseBtnVisible: false
    }
    // The emergency key's tap would release the emergency stop the pendant engaged while a
    // stop is still overdue: released only on this box's 确定.
    GMessageBox {
        id: emergencyReleaseBox
        objectName: "emergencyReleaseBox"
        parent: mainView
        attachTo: mainView
        z: 1001   // above the alarm box it is asked from
        title: TR.qtr("解除急停")
        level: level_Caution
        type: type_Ok
        onClosed: {
            if (btnId === ok_Btn && frame.hasPanel())
                m_VPanel.releaseEmergencyConfirmed()
        }
    }

    Connections {
        target: frame.hasPanel() ? m_VPanel : null
        ignoreUnknownSignals: true
        function onSigCloseChangeModePopup() {
            manualHighBox.close()
            autoBox.close()
        }
        function onSigHoldToRunAlarm(title, text, engaged) {
            holdToRunAlarmBox.title = title
            holdToRunAlarmBox.content1 = text
            // Engaged by the pendant: on the PC its release asks first; the pendant's own
            // emergency key is hardware and holds without the link.
            holdToRunAlarmBox.content2 = !engaged ? TR.qtr("急停键在虚拟面板右上角或示教器上")
                                       : frame.isPendant ? TR.qtr("请同时按下示教器上的急停键")
                                       : TR.qtr("停止被接受前，解除急停需点击虚拟面板右上角的急停键并确认")
            holdToRunAlarmBox.open()
        }
        function onSigEmergencyReleaseToConfirm(text) {
            emergencyReleaseBox.content1 = text
            emergencyReleaseBox.content2 = TR.qtr("解除后机器人可能继续运动")
            emergencyReleaseBox.open()
        }
    }

    // ---- trajectory recovery ----------------------------------------------------------

    property int trajectoryRecoveryMode: 1

    function onCheckTrajectoryRecovery(mode) {
        trajectoryRecoveryMode = mode
        var content = ""
        var items = []
        if (mode === 1) {
            content = TR.qtr("当前位置已经偏离运动规划位置，是否执行轨迹恢复？")
            items = [TR.qtr("执行轨迹恢复"), TR.qtr("放弃轨迹恢复，以当前位置向目标点运动")]
        } else if (mode === 2) {
            content = TR.qtr("当前位置已经偏离运动规划位置，但目前不在运动行，是否确认放弃轨迹恢复？若")
                    + "\u201C" + TR.qtr("确定") + "\u201D"
                    + TR.qtr("，机器人会以当前位置向绿色光标对应目标点运动。")
        } else if (mode === 3) {
            content = TR.qtr("是否确认以当前位置向蓝色机器人光标行对应目标点运动？若无法确定后续运动或蓝色机器人光标，请设置起始行。")
        }
        trajectoryBox.openWith(TR.qtr("提示"), content, items, trajectoryBox.level_Warning)
    }

    // Made when first asked and kept from then on.
    Loader {
        id: trajectoryBox
        readonly property int level_Warning: 2
        parent: mainView
        anchors.fill: parent
        z: 1000
        active: false
        function openWith(title, content, items, level) {
            active = true
            item.openWith(title, content, items, level)
        }
        sourceComponent: Component {
            SelectMessageBox {
                objectName: "trajectoryBox"
                onClosed: {
                    if (btnId !== ok_Btn)
                        return
                    var mode = frame.trajectoryRecoveryMode
                    var recover = false
                    var text = ""
                    if (mode === 1 && selectIndex === 0) {
                        recover = true
                        text = "已选择轨迹恢复，再次点击启动或者单步时会执行轨迹恢复"
                    } else if (mode === 1 || mode === 2) {
                        text = "已放弃轨迹恢复，再次点击启动或者单步时不会执行轨迹恢复"
                    } else if (mode === 3) {
                        recover = true
                        text = "已确定再次启动或者单步以蓝色光标对应目标点运动"
                    } else {
                        return
                    }
                    if (frame.hasPanel() && m_VPanel.setTrajectoryRecoveryCmd(recover) === 0) {
                        infoBox.content1 = TR.qtr(text)
                        infoBox.content2 = ""
                        infoBox.open()
                    }
                }
            }
        }
    }
}
