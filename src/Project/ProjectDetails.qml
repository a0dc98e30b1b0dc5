import QtQuick 2.14
import QtQuick.Layouts 1.14
import TPControls 1.0
import TPSingleton 1.0

// The open project: a menu of its six sub-pages on the left, the page of the chosen one on
// the right, and the point, label and warning tabs over the whole page when opened.
Rectangle {
    id: root
    objectName: "projectDetailsPage"

    property bool isInit: false
    property bool isFromDebugView: false
    property int backView: 0            // 0 manager, 1 editor's project view, 2 editor's point view, 3 home
    property bool rpViewVisible: false
    property bool jpViewVisible: false
    property bool labelViewVisible: false
    property bool warningViewVisible: false
    // Names of the open robot point views, as the tab page holds them.
    readonly property var rpViews: robotPointLoader.item ? robotPointLoader.item.titles() : []
    property int labelIndex: 0
    property var sources: []

    signal sigUpdateProjectList()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function getRPViewNumber() { return rpViews.length }
    function getJPViewNumber() { return jpViewVisible ? 1 : 0 }
    function hideTabs() {
        rpViewVisible = false
        jpViewVisible = false
        labelViewVisible = false
        warningViewVisible = false
    }
    function hidePage() {
        if (backView === 0) {
            sigUpdateProjectList()
            visible = false
        } else if (backView === 1 || backView === 2) {
            isFromDebugView = false
            Singleton.sigSwitchWindow(qtr("编程"), 0)
        } else {
            visible = false
            Singleton.sigSwitchWindow(qtr("首页"), 0)
        }
    }

    width: parent && parent.width > 0 ? parent.width : 800
    height: parent && parent.height > 0 ? parent.height : 480
    visible: false
    color: "white"

    MouseArea {   // nothing reaches the manager below
        anchors.fill: parent
        hoverEnabled: true
    }

    onVisibleChanged: {
        if (backView !== 2)
            hideTabs()
        if (visible)
            Singleton.curWindowName = qtr("工程详情")
    }

    GMenu {
        id: menu
        objectName: "detailsMenu"
        width: 152
        height: parent.height
        title: root.qtr("工程详情")
        onCurrentIndexChanged: m_projectDetails.setCurSubIndex(currentIndex)
        onExited: root.hidePage()
    }

    StackLayout {
        id: stack
        objectName: "detailsStack"
        x: menu.width
        width: parent.width - menu.width
        height: parent.height
        currentIndex: menu.currentIndex
        enabled: !root.rpViewVisible && !root.jpViewVisible && !root.labelViewVisible && !root.warningViewVisible
        // One loader per menu item; the sources are set once the menu is filled.
        Loader { objectName: "subPage0"; source: root.sources.length > 0 ? root.sources[0] : "" }
        Loader { objectName: "subPage1"; source: root.sources.length > 1 ? root.sources[1] : "" }
        Loader { objectName: "subPage2"; source: root.sources.length > 2 ? root.sources[2] : "" }
        Loader { objectName: "subPage3"; source: root.sources.length > 3 ? root.sources[3] : "" }
        Loader { objectName: "subPage4"; source: root.sources.length > 4 ? root.sources[4] : "" }
        Loader { objectName: "subPage5"; source: root.sources.length > 5 ? root.sources[5] : "" }
    }

    // The tabs over the page; the point, label and warning editors fill them in.
    Item {
        id: robotPointTab
        objectName: "robotPointTab"
        anchors.fill: parent
        z: 1
        visible: root.rpViewVisible
        Loader {
            id: robotPointLoader
            objectName: "robotPointTabLoader"
            anchors.fill: parent
            active: root.rpViewVisible || status === Loader.Ready
            source: "qrc:/GlobalRobotPointTab.qml"
        }
        Binding {
            target: robotPointLoader.item
            property: "visible"
            value: root.rpViewVisible
            when: robotPointLoader.status === Loader.Ready
        }
        Connections {
            target: robotPointLoader.item
            function onSigClosed() { root.rpViewVisible = false }
        }
    }
    Item {
        id: jointPointTab
        objectName: "jointPointTab"
        anchors.fill: parent
        z: 1
        visible: root.jpViewVisible
        Loader {
            id: jointPointLoader
            objectName: "jointPointTabLoader"
            anchors.fill: parent
            active: root.jpViewVisible || status === Loader.Ready
            source: "qrc:/GlobalJointPointTab.qml"
        }
        Binding {
            target: jointPointLoader.item
            property: "visible"
            value: root.jpViewVisible
            when: jointPointLoader.status === Loader.Ready
        }
        Connections {
            target: jointPointLoader.item
            function onSigClosed() { root.jpViewVisible = false }
        }
    }
    Item {
        id: labelTab
        objectName: "labelTab"
        anchors.fill: parent
        z: 1
        visible: root.labelViewVisible
        Loader {
            id: labelLoader
            objectName: "labelTabLoader"
            anchors.fill: parent
            active: root.labelViewVisible || status === Loader.Ready
            source: "qrc:/Label/LabelTab.qml"
            onLoaded: item.currentTab = root.labelIndex
        }
        Connections {
            target: labelLoader.item
            function onCloseRequested() { root.labelViewVisible = false }
        }
    }
    Item {
        id: warningTab
        objectName: "warningTab"
        anchors.fill: parent
        z: 1
        visible: root.warningViewVisible
        Loader {
            id: warningLoader
            objectName: "warningTabLoader"
            anchors.fill: parent
            active: root.warningViewVisible || status === Loader.Ready
            source: "qrc:/DefineWarning/DefineWarningTab.qml"
        }
        Connections {
            target: warningLoader.item
            function onCloseRequested() { root.warningViewVisible = false }
        }
    }

    // What the proxy's signals ask for; the manager calls these too when a signal came
    // before this page was made.
    // The tab is chosen before the page shows, so that showing it loads the chosen file once
    // (not the tab shown before 关闭 and then the chosen one); the first opening makes the
    // page first.
    function openRobotPointView(name) {
        var made = robotPointLoader.item
        if (made)
            made.openView(String(name))
        rpViewVisible = true
        if (!made && robotPointLoader.item)
            robotPointLoader.item.openView(String(name))
    }
    function openJointPointView() { jpViewVisible = true }
    function openLabelView(index) {
        labelIndex = index
        var tab = labelLoader.item
        if (tab)
            tab.currentTab = index
        labelViewVisible = true
    }
    function openWarningView() { warningViewVisible = true }

    Connections {
        target: m_projectDetails
        function onSigGoBackProjectManage() {
            root.visible = false
            root.sigUpdateProjectList()
        }
        function onSigOpenRPosView(name) { root.openRobotPointView(name) }
        function onSigOpenJPosView(name) { root.openJointPointView() }
        function onSigOpenLabelView(index) { root.openLabelView(index) }
        function onSigOpenDefineWarningView() { root.openWarningView() }
    }

    Component.onCompleted: {
        var titles = m_projectDetails.getData()
        var sources = m_projectDetails.getSubQmlList()
        menu.menuList = titles
        if (titles.length !== sources.length) {
            console.log(qtr("菜单数量和页面数量不匹配"))
            return
        }
        root.sources = sources
        m_projectDetails.setCurSubIndex(menu.currentIndex)
        isInit = true
    }
}
