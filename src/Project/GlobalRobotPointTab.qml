import QtQuick 2.14
import TPControls 1.0
import TPSingleton 1.0
import "RobotPoint"

// The open robot point files as tabs (at most 16) over the project details: one point table
// shows the selected tab's file; save, save all and close.  Each tab keeps whether its tool
// and work-object columns are shown and where its table was scrolled to.
Rectangle {
    id: root
    objectName: "robotPointTabPage"

    property var tabs: []              // [{name, showTW, scroll}]
    property int currentIndex: -1
    property bool saving: false
    property bool saveVisible: true
    // Counts the editor's changes of the unsaved-edits flags; the tabs' marks read it.
    property int modifiedTick: 0
    readonly property int maxTabs: 16
    readonly property alias pointEditor: pointEditor
    readonly property alias modifyList: modifyList
    readonly property alias closeBox: closeBox
    readonly property string currentName: currentIndex >= 0 && currentIndex < tabs.length ? tabs[currentIndex].name : ""

    signal sigClosed()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    // With a key the tip stands until that operation goes well (withdraw).
    function tip(level, text, key) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.raiseTip(0, level, qtr(text), key || "")
    }
    function waiting(text) { Singleton.sigWaiting(text === "" ? "" : qtr(text)) }
    function editorMode() { return typeof _editor !== "undefined" && _editor ? _editor.getRunMode() : 0 }
    function titles() {
        var out = []
        for (var i = 0; i < tabs.length; ++i)
            out.push(tabs[i].name)
        return out
    }
    function indexOf(name) {
        for (var i = 0; i < tabs.length; ++i)
            if (tabs[i].name === name)
                return i
        return -1
    }
    function report() { m_projectDetails.setRPosViewList(titles()) }
    // Leaves the shown tab: its move ends, its scroll position is kept.
    function leaveCurrent() {
        pointEditor.movePanel.close()
        pointEditor.settingPanel.close()
        if (currentIndex >= 0 && currentIndex < tabs.length)
            tabs[currentIndex].scroll = pointEditor.curScrollPosition
    }
    function show(index) {
        currentIndex = index
        if (index < 0 || index >= tabs.length) {
            pointEditor.clear()
            return
        }
        var tab = tabs[index]
        pointEditor.pointFileName = tab.name
        pointEditor.showTW = tab.showTW
        pointEditor.targetScrollPosition = tab.scroll
        if (visible)
            pointEditor.refreshView(false)
    }
    // A file opened from the list: its tab is added (or only selected); tabs of files that
    // were deleted or renamed meanwhile go.
    function openView(name) {
        leaveCurrent()
        var list = tabs.slice()
        var at = indexOf(name)
        if (at < 0) {
            if (list.length >= maxTabs)
                return false
            list.push({ "name": name, "showTW": false, "scroll": 0 })
            at = list.length - 1
        }
        var kept = []
        var selected = -1
        for (var i = 0; i < list.length; ++i) {
            if (!m_projectDetails.isRPFileExisted(list[i].name))
                continue
            if (i === at)
                selected = kept.length
            kept.push(list[i])
        }
        tabs = kept
        report()
        show(selected >= 0 ? selected : (kept.length > 0 ? 0 : -1))
        return true
    }
    function switchTo(index) {
        if (index === currentIndex || index < 0 || index >= tabs.length)
            return
        record("点击 全局位置点位页面->切换" + tabs[index].name)
        leaveCurrent()
        show(index)
    }
    function dropAll() {
        leaveCurrent()
        tabs = []
        currentIndex = -1
        pointEditor.clear()
        report()
    }
    function removeTab(index) {
        var name = tabs[index].name
        var wasShown = index === currentIndex
        if (wasShown)
            leaveCurrent()
        m_robotPointEditor.delViewPoints(name)
        m_robotPointEditor.setModifyState(name, false)
        var list = tabs.slice()
        list.splice(index, 1)
        tabs = list
        report()
        if (wasShown)
            show(list.length === 0 ? -1 : Math.max(0, index - 1))
        else if (index < currentIndex)
            currentIndex = currentIndex - 1
    }
    // Closing a tab of a file with unsaved edits asks first; a failed save keeps it open
    // with its edits and its modified flag.
    function requestCloseTab(index) {
        if (index < 0 || index >= tabs.length)
            return
        var name = tabs[index].name
        if (m_robotPointEditor.isModified(name)) {
            closeBox.tabIndex = index
            closeBox.open()
            return
        }
        removeTab(index)
    }
    function save() {
        record("点击 全局位置点位页面->保存")
        saving = true
        waiting("正在保存")
        var ok = m_robotPointEditor.savePoints()
        waiting("")
        saving = false
        return ok
    }
    function saveAll() {
        record("点击 全局位置点位页面->全部保存")
        saving = true
        waiting("正在保存")
        var ok = m_robotPointEditor.saveAllPoints()
        waiting("")
        saving = false
        return ok
    }
    function finishClose() {
        leaveCurrent()
        for (var i = 0; i < tabs.length; ++i)
            m_robotPointEditor.setModifyState(tabs[i].name, false)
        visible = false
        sigClosed()
    }
    function requestClose() {
        record("点击 全局位置点位页面->关闭")
        if (m_robotPointEditor.isModified()) {
            closeBox.tabIndex = -1
            closeBox.open()
            return
        }
        finishClose()
    }
    function openModifyView(fileName) {
        if (!(typeof _editor !== "undefined" && _editor && _editor.rcVersionIsNewerThanV4R24C5())) {
            tip(2, "当前控制器版本较低，不支持批量点位编辑")
            return
        }
        if (m_robotPointEditor.isModified(fileName)) {
            tip(2, "文件已修改，请先保存文件后再执行该操作", "batchEdit/" + fileName)
            return
        }
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.withdraw("batchEdit/" + fileName)
        pointEditor.movePanel.close()
        modifyList.fileName = fileName
        modifyList.pointType = 0
        modifyList.visible = true
    }

    color: "white"
    visible: false

    onVisibleChanged: {
        if (visible) {
            saveVisible = editorMode() === 0
            if (currentIndex >= 0)
                pointEditor.refreshView(false)
        } else {
            leaveCurrent()
        }
    }

    Connections {
        target: typeof m_projectManage !== "undefined" ? m_projectManage : null
        ignoreUnknownSignals: true
        function onSigProjectSwitched() { root.dropAll() }
    }
    Connections {
        target: m_robotPointEditor
        function onModifiedChanged() { root.modifiedTick++ }
    }
    Connections {
        target: typeof _editor !== "undefined" ? _editor : null
        ignoreUnknownSignals: true
        function onSigRunModeChanged(mode) { root.saveVisible = mode === 0 }
    }

    MouseArea { anchors.fill: parent }   // nothing reaches the page below

    Rectangle {
        id: top
        width: parent.width
        height: 48
        color: GColor.gray1
        ListView {
            id: tabBar
            objectName: "robotPointTabBar"
            x: 8
            width: parent.width - buttons.width - 24
            height: parent.height
            orientation: ListView.Horizontal
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.tabs.length
            currentIndex: root.currentIndex
            delegate: Rectangle {
                readonly property bool current: index === root.currentIndex
                // The file holds edits not yet on the controller: "*" before its name.
                readonly property bool modified: root.modifiedTick >= 0 && !!root.tabs[index]
                                                 && m_robotPointEditor.isModified(root.tabs[index].name)
                objectName: "pointTab_" + index
                width: 125
                height: tabBar.height
                color: current ? "white" : GColor.bGray3
                border.color: GColor.bGray4
                Text {
                    textFormat: Text.PlainText
                    x: 10
                    width: parent.width - 40
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: root.tabs[index] ? (parent.modified ? "*" : "") + root.tabs[index].name : ""
                    font.pixelSize: 14
                    font.bold: parent.current
                    color: parent.current ? GColor.brandColor10 : GColor.gray8
                    elide: Text.ElideMiddle
                }
                Rectangle {
                    visible: parent.current
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 3
                    color: GColor.brandColor10
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.switchTo(index)
                }
                Image {
                    objectName: "pointTabClose_" + index
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    source: "qrc:/Resource/close.svg"
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -6
                        onClicked: root.requestCloseTab(index)
                    }
                }
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            GButton {
                objectName: "robotPointSaveButton"
                visible: root.saveVisible && root.tabs.length > 0
                enabled: !root.saving
                width: 84
                height: 34
                style: styleMain
                text: root.qtr("保存")
                onClicked: root.save()
            }
            GButton {
                objectName: "robotPointSaveAllButton"
                visible: root.saveVisible && root.tabs.length > 0
                enabled: !root.saving
                width: 96
                height: 34
                text: root.qtr("全部保存")
                onClicked: root.saveAll()
            }
            GButton {
                objectName: "robotPointCloseButton"
                width: 84
                height: 34
                text: root.qtr("关闭")
                onClicked: root.requestClose()
            }
        }
    }

    RobotPointEditor {
        id: pointEditor
        y: top.height
        width: parent.width
        height: parent.height - top.height
        visible: root.tabs.length > 0
        onSigTWShowOrHideChange: {
            if (root.currentIndex >= 0 && root.currentIndex < root.tabs.length)
                root.tabs[root.currentIndex].showTW = state
        }
        onSigOpenRobotPointsModifyView: root.openModifyView(fileName)
    }

    Column {
        objectName: "noPointFile"
        visible: root.tabs.length === 0
        anchors.centerIn: parent
        spacing: 12
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 120
            source: "qrc:/resource/no_info.svg"
            sourceSize: Qt.size(120, 120)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.qtr("请打开点位文件")
            font.pixelSize: 16
            color: GColor.gray6
        }
    }

    RobotPointsModifyList {
        id: modifyList
        anchors.fill: parent
        visible: false
        onSigClosed: {
            if (isModified) {
                pointEditor.refreshView(true)
                isModified = false
            }
        }
    }

    GMessageBox {
        id: closeBox
        objectName: "robotPointCloseBox"
        property int tabIndex: -1          // -1: the whole page closes
        title: root.qtr("提示")
        content1: root.qtr("文件已修改，是否保存?")
        content2: root.qtr("取消将会丢失已修改的内容")
        level: level_Warning
        type: type_Ok
        onClosed: {
            if (btnId === close_Btn)
                return   // the close mark decides nothing: the edits stay, the tab stays open
            if (tabIndex >= 0) {
                var index = tabIndex
                var name = root.tabs[index].name
                if (btnId === ok_Btn) {
                    root.waiting("正在保存")
                    var ok = m_robotPointEditor.closePointFile(name, true)
                    root.waiting("")
                    if (!ok)
                        return   // the tab stays, with its edits and its modified flag
                } else {
                    m_robotPointEditor.closePointFile(name, false)
                }
                root.removeTab(index)
                return
            }
            if (btnId === ok_Btn) {
                root.waiting("正在保存")
                var saved = m_robotPointEditor.saveAllPoints()
                root.waiting("")
                if (!saved)
                    return       // the page stays open with its edits
            } else {
                for (var i = 0; i < root.tabs.length; ++i)
                    m_robotPointEditor.delViewPoints(root.tabs[i].name)
            }
            root.finishClose()
        }
    }
}
