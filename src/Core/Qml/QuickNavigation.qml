import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import TPSingleton 1.0
import "qrc:/Qml/uidef.js" as DEF

// The quick-navigation drawer: the three most recently opened pages and the fixed shortcuts.
// Pages behind the functional-safety password are never offered here: they open only
// through their password check.
Rectangle {
    id: root
    objectName: "quickNavigation"

    property var entryList: [TR.qtr("首页"), TR.qtr("全局变量"), TR.qtr("IO监控"), TR.qtr("通信状态"),
        TR.qtr("伺服状态"), TR.qtr("机器人设置"), TR.qtr("零点设置"), TR.qtr("安装参数"), TR.qtr("外设配置"),
        TR.qtr("运动参数"), TR.qtr("系统设置"), TR.qtr("工作空间")]
    property var iconSourceList: [":/../../resource/home/home.svg", ":/../../resource/home/global_var.svg",
        ":/../../resource/home/io_monitor.svg", ":/../../resource/home/state_monitor.svg",
        ":/../../resource/home/serve_state.svg", ":/../../resource/home/robot_set.svg",
        ":/../../resource/home/zero_point.svg", ":/../../resource/home/install_param.svg",
        ":/../../resource/home/perphera.svg", ":/../../resource/home/motion.svg",
        ":/../../resource/home/control_param.svg", ":/../../resource/home/work_space.svg"]
    property int maxEntryCount: 12
    property var pageQueue: []
    property var latestPagePathName: []
    property bool isFuncSafe: false
    // The page of the row tapped last: the highlight follows it when the rows reorder.
    property string selectedPage: ""

    signal sigChangedToSubPage(var pageName)
    signal sigHide()

    function initialData() {
        pageQueue = []
        latestPagePathName = []
        selectedPage = ""
    }
    // A page behind the functional-safety password check.
    function isGated(path) {
        var gate = TR.qtr("功能安全")
        for (var i = 0; i < path.length; ++i)
            if (path[i] === gate)
                return true
        return false
    }
    function removeName(queue, name) {
        var kept = []
        for (var i = 0; i < queue.length; ++i)
            if (queue[i].pageName !== name)
                kept.push(queue[i])
        return kept
    }
    function dealQueueData1(name) {
        var path = _body.getPathByName(name)
        if (isGated(path) || name === TR.qtr("功能安全"))
            return
        if (path.length === 2 && path[1] !== TR.qtr("跟随工艺") && path[1] !== TR.qtr("视觉标定"))
            return
        var queue = removeName(pageQueue, name)
        var fullName = _state.getPageFullNamePath(name)
        if (fullName === "" && name !== TR.qtr("工程详情"))
            return
        if (name === TR.qtr("工程详情"))
            queue.push({pageType: 1, pageName: name, firstClassName: TR.qtr("工程管理"), pageFullName: name})
        else
            queue.push({pageType: 0, pageName: name, pageFullName: fullName})
        pageQueue = queue
        updateNearestPageName()
    }
    function dealQueueData2(fullName) {
        var parts = fullName.split("/")
        if (parts.length !== 3 || isGated(parts))
            return
        var queue = removeName(pageQueue, parts[2])
        queue.push({pageType: 1, pageName: parts[2], firstClassName: parts[1], pageFullName: fullName})
        pageQueue = queue
        updateNearestPageName()
    }
    function updateNearestPageName() {
        if (pageQueue.length === 0)
            return
        var names = []
        for (var i = pageQueue.length - 1; i >= 0; --i)
            names.push(pageQueue[i].pageFullName)
        latestPagePathName = names
    }
    function switchToDestinePage(index) {
        if (index < 0 || index >= pageQueue.length)
            return
        var record = pageQueue[pageQueue.length - 1 - index]
        // Checked again on the way out: a page may have moved behind the gate meanwhile.
        if (isGated(_body.getPathByName(record.pageName)) || isGated(record.pageFullName.split("/")))
            return
        Singleton.sigEveryThing(1, record.pageName, "navigation", "mechunit")
        _body.setBackPageIdx(0)
        if (record.pageType === 0) {
            if (record.pageName === TR.qtr("工程管理")) {
                Singleton.sigSwitchWindow(TR.qtr("工程管理"), 3)
                sigHide()
            } else {
                sigChangedToSubPage(record.pageName)
            }
        } else {
            if (record.pageName === TR.qtr("工程详情")) {
                Singleton.sigSwitchWindow(TR.qtr("工程管理"), 4)
                sigHide()
            } else {
                sigChangedToSubPage(record.firstClassName)
                Singleton.sigEveryThing(0, record.pageName, "Navigation", "SecondPage")
            }
        }
    }

    width: 420
    height: DEF.SCREEN_H - DEF.HEADER_H
    color: "#F8F8FB"
    border.color: GColor.gray5

    MouseArea { anchors.fill: parent }

    // The rows and the shortcuts, made when the drawer first opens and kept from then on; the
    // recent pages are recorded from the start.
    Loader {
        id: content
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            Item {
                Text {
                    x: 16
                    y: 16
                    text: TR.qtr("最近打开")
                    font.pixelSize: 14
                    color: GColor.gray8
                }
                Column {
                    id: recent
                    x: 16
                    y: 42
                    Repeater {
                        model: 3
                        delegate: Rectangle {
                            objectName: "recentRow" + index
                            width: 386
                            height: 36
                            color: index < root.latestPagePathName.length && root.selectedPage !== ""
                                   && root.latestPagePathName[index] === root.selectedPage ? GColor.b2 : "#F8F8FB"
                            Text {
                                textFormat: Text.PlainText
                                x: 8
                                width: parent.width - 40
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                font.pixelSize: 14
                                color: GColor.gray8
                                text: index < root.latestPagePathName.length ? root.latestPagePathName[index] : TR.qtr("无")
                            }
                            Image {
                                objectName: "recentArrow" + index
                                // Only a page that a tap leads to shows the way there; "无" leads nowhere.
                                visible: index < root.latestPagePathName.length
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                source: ":/../../resource/right_arrow.png"
                            }
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 1
                                color: GColor.gray3
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    if (index < root.latestPagePathName.length)
                                        root.selectedPage = root.latestPagePathName[index]
                                    root.switchToDestinePage(index)
                                }
                            }
                        }
                    }
                }
                Text {
                    id: shortcutTitle
                    x: 16
                    anchors.top: recent.bottom
                    anchors.topMargin: 13
                    text: TR.qtr("快捷入口")
                    font.pixelSize: 14
                    color: GColor.gray8
                }
                ScrollView {
                    x: 16
                    anchors.top: shortcutTitle.bottom
                    anchors.topMargin: 8
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    width: parent.width - 32
                    clip: true
                    Grid {
                        columns: Cfg.get("navigation", "navCols")
                        spacing: 8
                        Repeater {
                            model: Math.min(root.entryList.length, root.maxEntryCount)
                            delegate: GButtonIcon {
                                objectName: "shortcut" + index
                                width: Cfg.get("navigation", "navBtnW")
                                height: Cfg.get("navigation", "navBtnH")
                                iconH: Cfg.get("navigation", "navIconW")
                                iconW: Cfg.get("navigation", "navIconH")
                                isHorizontal: false
                                enabled: !(index === 11 && root.isFuncSafe)
                                text: root.entryList[index]
                                iconSource: root.iconSourceList[index]
                                bgColor: GColor.bGray1
                                onClicked: {
                                    _body.setBackPageIdx(0)
                                    Singleton.sigEveryThing(1, text, "navigation", "mechunit")
                                    root.sigChangedToSubPage(text)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    onVisibleChanged: if (visible) content.active = true

    Connections {
        target: Singleton
        function onSigCurWindowChanged(pageName) {
            if (pageName.split("/").length === 3)
                root.dealQueueData2(pageName)
            else
                root.dealQueueData1(pageName)
        }
    }
    Connections {
        target: _state
        function onSigConnectStsChanged(connected) { if (!connected) root.initialData() }
        function onSigGoToVersionPage() { root.sigChangedToSubPage(TR.qtr("版本信息")) }
    }
    Connections {
        target: m_boot
        function onSigFunctionSafeBoot(safeVisible) { root.isFuncSafe = safeVisible }
    }
}
