import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import TPTemplates 1.0
import "qrc:/Qml/uidef.js" as DEF

// The home page: the version button, the programming and project cards and the monitoring
// and settings entries of the menu as tiles; "more" shows all entries of one area.
Rectangle {
    id: root
    objectName: "homeFrame"

    property var settingItems: []
    property var monitorItems: []
    property int settingCount: settingItems.length
    property int monitorCount: monitorItems.length
    property int setMenuCount: 10
    property int monitorMenuCount: 5
    property var itemW: Cfg.get("home", "itemW")
    property var itemH: Cfg.get("home", "itemH")
    property alias pageIndex: stack.currentIndex

    signal sigMenuSwitch(var name)

    function countVisible(list) {
        var n = 0
        for (var i = 0; i < list.length; ++i)
            if (list[i].visibled !== false)
                ++n
        return n
    }
    function setVisibleIn(list, title, visible) {
        var copy = []
        for (var i = 0; i < list.length; ++i) {
            var entry = list[i]
            if (entry.title === title)
                entry.visibled = visible
            copy.push(entry)
        }
        return copy
    }
    function setItemVisible(title, visible) {
        settingItems = setVisibleIn(settingItems, title, visible)
        settingCount = countVisible(settingItems)
    }
    function setMonitorItemVisible(title, visible) {
        monitorItems = setVisibleIn(monitorItems, title, visible)
        monitorCount = countVisible(monitorItems)
    }
    function fitCount(flow, visibleCount) {
        var rows = Math.max(1, Math.floor((flow.height + flow.spacing) / (itemH + flow.spacing)))
        var cols = Math.max(1, Math.floor((flow.width + flow.spacing) / (itemW + flow.spacing)))
        return Math.min(rows * cols, visibleCount)
    }
    function refreshCounts() {
        monitorMenuCount = fitCount(monitorFlow, monitorCount)
        setMenuCount = fitCount(settingFlow, settingCount)
    }
    function refreshFit() {
        refreshCounts()
        stack.currentIndex = _body.getBackPageIdx() === 1 ? 1 : 0
    }
    function refreshProgramCard() {
        var name = m_projectDetails.getProjectName()
        if (name !== "") {
            programCard.describe = TR.qtr("当前工程:") + name
            programCard.enabled = true
        } else {
            programCard.describe = TR.qtr("工程未加载")
            programCard.enabled = false
        }
    }
    function refreshProjectCard() {
        var count = m_projectManage.getProjectCount()
        projectCard.describe = count >= 0 ? TR.qtr("工程数量：") + count : TR.qtr("工程数未知")
    }
    function openMore(title, list) {
        more.active = true
        more.item.initData(title, list)
        stack.currentIndex = 1
        _body.setBackPageIdx(1)
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H - DEF.HEADER_H - DEF.BOTTOM_H
    color: GColor.bGray3

    onVisibleChanged: if (visible) refreshFit()
    onSettingCountChanged: Qt.callLater(refreshCounts)
    onMonitorCountChanged: Qt.callLater(refreshCounts)

    StackLayout {
        id: stack
        anchors.fill: parent
        currentIndex: 0

        Item {
            id: mainPage
            GButtonIcon {
                objectName: "versionButton"
                y: 12
                anchors.right: parent.right
                anchors.rightMargin: 71
                height: 36
                autoWidth: true
                minWidth: 80
                iconW: 20
                iconH: 20
                iconBordMargin: 6
                textBordMargin: 8
                text: TR.qtr("版本信息")
                iconSource: ":/../../resource/version_default.png"
                bgColor: "transparent"
                onClicked: root.sigMenuSwitch(TR.qtr("版本信息"))
            }
            Row {
                id: cards
                x: 46
                y: 56
                height: 68
                spacing: 12
                GFiche {
                    id: programCard
                    objectName: "programCard"
                    width: Cfg.get("home", "programW")
                    height: 68
                    title: TR.qtr("编程")
                    describe: TR.qtr("描述")
                    iconSource: ":/../../resource/editor_entry.png"
                    iconWidth: 156
                    onVisibleChanged: if (visible) root.refreshProgramCard()
                    onClicked: root.sigMenuSwitch(title)
                }
                GFiche {
                    id: projectCard
                    objectName: "projectCard"
                    width: Cfg.get("home", "projectW")
                    height: 68
                    title: TR.qtr("工程管理")
                    describe: TR.qtr("描述")
                    iconSource: ":/../../resource/project_entry.png"
                    iconWidth: 120
                    onVisibleChanged: if (visible) root.refreshProjectCard()
                    onClicked: {
                        if (typeof _editor !== "undefined" && _editor && _editor.getRunMode() !== 0) {
                            _globalTipPopup.raiseTip(0, 2, TR.qtr("当前不处于编程模式"), "homeProjectCard")
                            return
                        }
                        _globalTipPopup.withdraw("homeProjectCard")
                        root.sigMenuSwitch(title)
                    }
                }
            }

            Text {
                id: monitorTitle
                x: 46
                anchors.top: cards.bottom
                anchors.topMargin: 16
                text: TR.qtr("监控")
                font.pixelSize: 16
                font.weight: Font.Medium
                color: GColor.gray8
            }
            Text {
                objectName: "monitorMore"
                anchors.right: parent.right
                anchors.rightMargin: 46
                anchors.verticalCenter: monitorTitle.verticalCenter
                visible: root.monitorCount > root.monitorMenuCount
                text: TR.qtr("更多 >")
                font.pixelSize: 14
                color: GColor.gray6
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.openMore(TR.qtr("更多监控"), root.monitorItems)
                }
            }
            Flow {
                id: monitorFlow
                objectName: "monitorFlow"
                x: 46
                anchors.top: monitorTitle.bottom
                anchors.topMargin: 12
                width: parent.width - 92
                height: root.itemH
                spacing: 12
                clip: true
                onWidthChanged: Qt.callLater(root.refreshCounts)
                Repeater {
                    model: root.monitorItems
                    delegate: GButtonIcon {
                        width: root.itemW
                        height: root.itemH
                        visible: modelData.visibled !== false && x + width <= monitorFlow.width
                        isHorizontal: false
                        iconSource: modelData.icon || ""
                        text: modelData.title
                        fontSize: 16
                        bgColor: GColor.bGray1
                        bgColorHover: GColor.bGray1
                        bgColorPress: GColor.bGray1
                        onClicked: root.sigMenuSwitch(modelData.title)
                    }
                }
            }

            Text {
                id: settingTitle
                x: 46
                anchors.top: monitorFlow.bottom
                anchors.topMargin: 16
                text: TR.qtr("设置")
                font.pixelSize: 16
                font.weight: Font.Medium
                color: GColor.gray8
            }
            Text {
                objectName: "settingMore"
                anchors.right: parent.right
                anchors.rightMargin: 46
                anchors.verticalCenter: settingTitle.verticalCenter
                visible: root.settingCount > root.setMenuCount
                text: TR.qtr("更多 >")
                font.pixelSize: 14
                color: GColor.gray6
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.openMore(TR.qtr("设置"), root.settingItems)
                }
            }
            Flow {
                id: settingFlow
                objectName: "settingFlow"
                x: 46
                anchors.top: settingTitle.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                width: parent.width - 92
                spacing: 12
                clip: true
                onWidthChanged: Qt.callLater(root.refreshCounts)
                onHeightChanged: Qt.callLater(root.refreshCounts)
                Repeater {
                    model: root.settingItems
                    delegate: GButtonIcon {
                        width: root.itemW
                        height: root.itemH
                        visible: modelData.visibled !== false && y + height <= settingFlow.height
                        isHorizontal: false
                        iconSource: modelData.icon || ""
                        text: modelData.title
                        fontSize: 16
                        bgColor: GColor.bGray1
                        bgColorHover: GColor.bGray1
                        bgColorPress: GColor.bGray1
                        onClicked: root.sigMenuSwitch(modelData.title)
                    }
                }
            }
        }

        // Made when first opened and kept from then on.
        Loader {
            id: more
            active: false
            sourceComponent: Component {
                More {
                    onGoback: stack.currentIndex = 0
                    onSigMenuSwitch: root.sigMenuSwitch(name)
                }
            }
        }
    }

    Component.onCompleted: {
        var layout = _body.layout
        var settings = layout && layout.SettingArea ? layout.SettingArea : []
        var monitors = layout && layout.MonitorArea ? layout.MonitorArea : []
        for (var i = 0; i < settings.length; ++i)
            settings[i].visibled = true
        for (var j = 0; j < monitors.length; ++j)
            monitors[j].visibled = true
        settingItems = settings
        monitorItems = monitors
        setItemVisible(TR.qtr("开发者调试"), false)
        setItemVisible(TR.qtr("功能安全"), false)
        setMonitorItemVisible(TR.qtr("文件管理"), false)
        refreshProgramCard()
        refreshProjectCard()
        Qt.callLater(refreshFit)
    }

    Connections {
        target: m_version
        function onSigShowDebugModule() { root.setItemVisible(TR.qtr("开发者调试"), true) }
    }
    Connections {
        target: m_boot
        function onSigFunctionSafeBoot(safeVisible) {
            root.setItemVisible(TR.qtr("功能安全"), safeVisible)
            root.setItemVisible(TR.qtr("工作空间"), !safeVisible)
        }
        function onSigV4R24C5FuncsVisible(funcVisible) { root.setMonitorItemVisible(TR.qtr("文件管理"), funcVisible) }
    }
    Connections {
        target: typeof m_connect !== "undefined" ? m_connect : null
        ignoreUnknownSignals: true
        function onSigReadProjectStatusChanged(status) { if (status === 1) root.refreshProgramCard() }
    }
    Connections {
        target: m_VPanel
        function onSigDebugModeChanged(mode) {
            projectCard.enabled = mode === 0
            projectCard.iconSource = mode === 0 ? ":/../../resource/project_entry.png" : ":/../../resource/project_disable.png"
        }
    }
}
