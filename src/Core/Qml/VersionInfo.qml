import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV
import "qrc:/Qml/uidef.js" as DEF

// The version page: pendant and controller versions, the factory mode's further versions,
// the synchronisation of the pendant software when the two differ, and the developer-debug
// entry behind eight quick taps on the table.
Rectangle {
    id: root
    objectName: "versionPage"

    property bool authority: false
    property bool factoryVisible: false
    property var entries: []
    property int tapCount: 0
    // The synchronisation is the pendant's own: never offered on the PC.
    readonly property bool mismatchShown: !m_version.versionMatch && authority && TPV.TP.isPendant
    readonly property var factoryLabels: ["控制器类型:", "机器人型号:", "系统软件版本:", "软件掉电保存:", "内核版本:",
        "示教器系统版本:", "引导软件版本:", "控制器硬件版本:", "控制系统固件版本:", "控制器软件兼容版本:",
        "核心板FPGA硬件版本:", "核心板FPGA软件版本:", "本体存储器硬件版本:", "本体存储器软件版本:",
        "本体参数版本:", "本体参数兼容版本:", "控制器操作系统版本:"]

    signal sigGoBack()

    function entry(i) {
        return i < entries.length && entries[i] !== "" ? entries[i] : "--"
    }
    function followMode(mode) {
        factoryVisible = mode === 4
        authority = mode > 2
    }
    function refresh() {
        followMode(m_version.getCurrLoginMode())
        var list = m_version.getControllerAndTeachPadVersion()
        if (list.length === 19)
            entries = list
    }
    // The body may let go of the page while it is not shown: not while the synchronisation
    // asks or reports.
    function holdsUnsavedWork() { return confirmBox.visible || progressBox.visible }
    function tap() {
        if (tapCount === 0)
            tapTimer.restart()
        tapCount += 1
        if (tapCount >= 8 && tapTimer.running) {
            m_version.showDeveloperDebug()
            tapTimer.stop()
            tapCount = 0
        }
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H - DEF.HEADER_H
    color: "transparent"

    onVisibleChanged: if (visible) refresh()

    Timer {
        id: tapTimer
        interval: 5000
        onTriggered: {
            if (root.tapCount >= 8)
                m_version.showDeveloperDebug()
            root.tapCount = 0
        }
    }

    Rectangle {
        id: toolBar
        width: parent.width
        height: 48
        color: GColor.bGray5
        GButtonIcon {
            objectName: "versionBack"
            anchors.verticalCenter: parent.verticalCenter
            width: 128
            iconW: 20
            iconH: 20
            fontSize: 16
            text: TR.qtr("版本信息")
            iconSource: ":/../../resource/left_arrow.png"
            bgColor: "transparent"
            onClicked: root.sigGoBack()
        }
    }

    Rectangle {
        id: table
        objectName: "versionTable"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: toolBar.bottom
        anchors.topMargin: root.factoryVisible ? 10 : 68
        width: 562
        height: 92
        border.color: GColor.gray3
        color: "transparent"
        Column {
            x: 1
            y: 1
            Repeater {
                model: [[TR.qtr("对象"), TR.qtr("版本")], [TR.qtr("示教器版本"), root.entry(0)],
                    [TR.qtr("控制器版本"), root.entry(1)]]
                delegate: Rectangle {
                    width: 560
                    height: 30
                    color: [GColor.grayB1, GColor.gray1, GColor.grayB0][index]
                    Row {
                        Repeater {
                            model: modelData
                            delegate: Text {
                                textFormat: Text.PlainText
                                objectName: "versionCell" + index
                                width: 280
                                height: 30
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 16
                                font.weight: parent.parent.y === 0 ? Font.Medium : Font.Normal
                                color: GColor.gray8
                                text: modelData
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            x: 280
            y: 1
            width: 1
            height: parent.height - 2
            color: GColor.gray3
        }
        MouseArea {
            objectName: "versionTapArea"
            anchors.fill: parent
            onClicked: root.tap()
        }
    }

    Row {
        id: mismatch
        objectName: "mismatchNotice"
        anchors.top: table.bottom
        anchors.topMargin: 15
        anchors.horizontalCenter: parent.horizontalCenter
        height: 30
        spacing: 6
        visible: root.mismatchShown
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: "qrc:/resource/version_info.png"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: TR.qtr("示教器与控制器版本不匹配")
            font.pixelSize: 14
            font.weight: Font.Medium
            color: GColor.gray8
        }
        Rectangle {
            objectName: "syncButton"
            width: 180
            height: 30
            color: "transparent"
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: TR.qtr("同步更新 >")
                font.pixelSize: 14
                color: syncMouse.pressed ? GColor.brandColor11 : GColor.brandColor9
            }
            MouseArea {
                id: syncMouse
                anchors.fill: parent
                onClicked: confirmBox.openWith(TR.qtr("提示"), TR.qtr("是否同步更新示教器版本?"), "",
                                               confirmBox.level_Info, confirmBox.type_Ok)
            }
        }
    }

    // The factory mode's versions, made when that mode first shows them, then kept.
    Loader {
        id: factory
        x: 80
        anchors.top: table.bottom
        anchors.topMargin: root.mismatchShown ? 45 : 15
        anchors.bottom: parent.bottom
        width: 740
        visible: root.factoryVisible
        active: root.factoryVisible || status === Loader.Ready
        sourceComponent: Component {
            ScrollView {
                objectName: "factoryArea"
                clip: true
                Grid {
                    columns: Cfg.get("verInfo", "column")
                    rowSpacing: 2
                    Repeater {
                        model: root.factoryLabels.length
                        delegate: Row {
                            width: 370
                            height: 20
                            spacing: 10
                            Text { textFormat: Text.PlainText; height: 20; verticalAlignment: Text.AlignVCenter; text: TR.qtr(root.factoryLabels[index]); font.pixelSize: 14; color: GColor.gray7 }
                            Text { textFormat: Text.PlainText; height: 20; verticalAlignment: Text.AlignVCenter; text: root.entry(index + 2); font.pixelSize: 14; color: GColor.gray8; elide: Text.ElideRight; width: 200 }
                        }
                    }
                }
            }
        }
    }

    GMessageBox {
        id: confirmBox
        objectName: "syncConfirmBox"
        onClosed: {
            if (btnId !== ok_Btn)
                return
            close()
            progressBox.show()
            progressBox.endWith(m_version.syncTP())
        }
    }

    SyncProgressBox {
        id: progressBox
        parent: typeof winRect !== "undefined" && winRect ? winRect : root
        onRestart: m_version.rebootTP()
    }

    Connections {
        target: m_version
        function onSigLoginModeChanged(loginMode) { root.followMode(loginMode) }
        function onSigLogOut() { root.followMode(1) }
        function onSigSendSyncStep(msg) { progressBox.text = msg }
        function onSigSendSyncStatus(msg) { progressBox.status(msg) }
        function onSigSendSyncProgress(progress) { progressBox.progress = progress }
        function onSigSendSyncResult(ret) { progressBox.result(ret) }
    }
}
