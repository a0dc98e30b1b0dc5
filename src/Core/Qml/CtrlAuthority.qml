import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV
import TPSingleton 1.0

// Control-authority dialog: who controls the controller (pendant, remote Ethernet client,
// remote I/O unit); a running program is stopped first, after a question.
Item {
    id: dialog
    objectName: "ctrlAuthorityDialog"

    readonly property var entries: [[0, "示教器", "authority_tp"], [2, "远程以太网客户端", "authority_client"],
                                    [3, "远程I/O单元", "authority_io"]]
    readonly property string pictures: "qrc:/resource/authority/"
    property int selected: -1
    // The entry the controller reported at the last loading: the authority line names it,
    // not the one the operator has only clicked.
    property int current: -1
    property bool currentAutoOnly: false
    property int radioChoice: 0          // 0 manual and automatic, 1 automatic only
    property int lastClickedRadio: 0
    property int deviceMode: 0
    readonly property bool hasProxy: typeof _authority !== "undefined" && _authority

    function record(text) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(text)
    }
    function open() {
        visible = true
        load()
    }
    function load() {
        if (!hasProxy)
            return
        var a = _authority.getCtrlAuthority()
        if (a === 0) selected = 0
        else if (a === 2) selected = 1
        else if (a === 3 || a === 5) {
            selected = 2
            radioChoice = a === 5 ? 1 : 0
        }
        if (a === 0 || a === 2 || a === 3 || a === 5) {
            current = selected
            currentAutoOnly = a === 5
        }
        // A speed the controller did not give (its query failed) is left for the operator
        // to type, never shown as 0.
        var speed = _authority.getRmtDefaultSpeed()
        speedField.text = speed >= 1 && speed <= 100 ? String(speed) : ""
        showDeviceMode(_authority.getDeviceMode())
    }
    // The remote I/O unit's start speed must be a valid 1 to 100 before anything is asked.
    function speedAccepted() {
        if (entries[selected][0] !== 3 || speedField.acceptableInput)
            return true
        notice.openWith(TR.qtr("提示"), TR.qtr("启动速度须为1到100之间的整数，控制权未切换"), "",
                        notice.level_Warning, notice.type_OnlyOk)
        return false
    }
    function showDeviceMode(mode) {
        if (mode >= 1 && mode <= 3)
            deviceMode = mode
    }
    function warnAutoOnly() {
        notice.openWith(TR.qtr("提示"), TR.qtr("此生效模式，在手动模式下远程急停指令将失效!"), "",
                        notice.level_Warning, notice.type_OnlyOk)
    }
    function doSwitch() {
        var authority = entries[selected][0]
        if (authority === 3 && radioChoice === 1)
            authority = 5
        Singleton.sigWaiting(TR.qtr("正在切换控制权"))
        var result = _authority.setCtrlAuthority(authority, parseInt(speedField.text) || 0)
        Singleton.sigWaiting("")
        if (result === 0)
            visible = false
        else
            load()
    }
    function switchDevice() {
        if (selected < 0 || !hasProxy)
            return
        record(TR.qtr("点击 控制权->切换设备") + " " + TR.qtr(entries[selected][1]))
        if (!speedAccepted())
            return
        if (_authority.isRunning()) {
            stopQuestion.open()
            return
        }
        doSwitch()
    }
    function stopAndSwitch() {
        Singleton.sigWaiting(TR.qtr("等待轴运动停止，最多等待1分钟"))
        var stopped = _authority.stopRunningAndWait()
        Singleton.sigWaiting("")
        if (stopped === 0)
            doSwitch()
    }

    anchors.fill: parent
    visible: false

    Rectangle {
        anchors.fill: parent
        color: "#60000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
    }

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: 548
        height: 350
        radius: 8
        color: GColor.gray1

        Text {
            x: 24
            y: 16
            text: TR.qtr("控制权配置")
            font.pixelSize: 16
            font.weight: Font.Medium
            color: GColor.gray8
        }
        MouseArea {
            objectName: "authorityClose"
            x: parent.width - width
            width: 60
            height: 60
            onClicked: {
                dialog.record(TR.qtr("点击 控制权->关闭"))
                dialog.visible = false
            }
            Image {
                anchors.centerIn: parent
                width: 20
                height: 20
                source: "qrc:/resource/close.png"
            }
        }
        Text {
            id: authorityLine
            objectName: "authorityLine"
            x: 24
            y: 52
            font.pixelSize: 14
            color: GColor.gray8
            text: TR.qtr("当前控制权限：")
                  + (dialog.current < 0 ? TR.qtr("初始化...") : TR.qtr(dialog.entries[dialog.current][1])
                     + (dialog.current === 2 ? (dialog.currentAutoOnly ? TR.qtr("(仅自动)") : TR.qtr("(手动和自动)")) : ""))
        }
        Text {
            textFormat: Text.PlainText
            id: modeLine
            objectName: "deviceModeLine"
            x: 24
            y: authorityLine.y + authorityLine.height + 12
            visible: dialog.selected !== 0
            font.pixelSize: 14
            color: GColor.gray8
            text: TR.qtr("当前设备模式：") + (dialog.deviceMode === 1 ? TR.qtr("手动低速")
                                          : dialog.deviceMode === 2 ? TR.qtr("手动高速")
                                          : dialog.deviceMode === 3 ? TR.qtr("自动") : "")
        }
        Row {
            id: choices
            x: 24
            y: modeLine.y + modeLine.height + 16
            spacing: 14
            Repeater {
                model: dialog.entries
                Rectangle {
                    objectName: "authorityChoice" + index
                    width: 156
                    height: 94
                    radius: 4
                    color: dialog.selected === index ? GColor.b1 : GColor.bGray1
                    border.width: 1
                    border.color: dialog.selected === index ? GColor.brandColor10 : GColor.bGray5
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: 48
                        height: 48
                        source: dialog.pictures + modelData[2] + (dialog.selected === index ? "_select_48.png" : "_48.png")
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 66
                        text: TR.qtr(modelData[1])
                        font.pixelSize: 14
                        color: GColor.gray8
                    }
                    Image {
                        visible: dialog.selected === index
                        x: parent.width - width - 4
                        y: 4
                        width: 16
                        height: 16
                        source: dialog.pictures + "tick.svg"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            dialog.selected = index
                            if (index === 2 && dialog.radioChoice === 1)
                                dialog.warnAutoOnly()
                        }
                    }
                }
            }
        }
        Column {
            visible: dialog.selected === 2
            x: 24
            y: choices.y + choices.height + 14
            spacing: 8
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: TR.qtr("启动速度")
                    font.pixelSize: 14
                    color: GColor.gray8
                }
                GLineEdit {
                    id: speedField
                    objectName: "speedField"
                    minWitdh: 120
                    keyboardHints: TPV.TP.KbDigits
                    placeholderText: "1-100"
                    validator: TPV.GIntValidator { bottom: 1; top: 100 }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "%"
                    font.pixelSize: 14
                    color: GColor.gray8
                }
            }
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: TR.qtr("生效模式")
                    font.pixelSize: 14
                    color: GColor.gray8
                }
                GRadio {
                    optionList: [TR.qtr("手动和自动"), TR.qtr("仅自动")]
                    selectedIndex: dialog.radioChoice
                    onClicked: {
                        if (selectedIndex === 1 && dialog.lastClickedRadio !== 1)
                            dialog.warnAutoOnly()
                        dialog.lastClickedRadio = selectedIndex
                        dialog.radioChoice = selectedIndex
                    }
                }
            }
        }
        Row {
            visible: dialog.selected === 2
            anchors.right: switchButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: switchButton.verticalCenter
            spacing: 4
            Image {
                width: 18
                height: 18
                source: dialog.pictures + "warning.svg"
            }
            Text {
                text: TR.qtr("需设置首次慢速运行启动速度确保安全")
                font.pixelSize: 12
                color: GColor.o10
            }
        }
        GMainButton {
            id: switchButton
            objectName: "switchAuthority"
            x: parent.width - width - 24
            y: parent.height - height - 20
            height: 32
            enabled: dialog.selected >= 0
            text: TR.qtr("切换设备")
            onClicked: dialog.switchDevice()
        }
    }

    GMessageBox {
        id: stopQuestion
        objectName: "stopQuestion"
        title: TR.qtr("提示")
        content1: TR.qtr("请确认是否停止当前运行状态并切换控制权？")
        level: level_Warning
        type: type_Ok
        onClosed: if (btnId === ok_Btn) dialog.stopAndSwitch()
    }
    GMessageBox {
        id: notice
        objectName: "authorityNotice"
    }

    Connections {
        target: dialog.hasProxy ? _authority : null
        function onSigRunModeChanged(mode) { dialog.showDeviceMode(mode === 2 ? 3 : 1) }
    }
}
