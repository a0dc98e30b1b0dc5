import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import TPSingleton 1.0
import "qrc:/Qml/uidef.js" as DEF

// A second-level page: the left menu of a group and its sub-pages, loaded one after another.
Rectangle {
    id: page
    objectName: "bodyPage2"

    property bool isInit: false
    property string title
    property var qmlList: []
    property var menuList: []
    property var pageMap: ({})
    property var enableArray: []
    property int loadedCount: 0
    property bool menuShown: true
    readonly property bool allLoaded: qmlList.length > 0 && loadedCount >= qmlList.length
    readonly property var itemH: Cfg.get("left_menu", "itemH")
    readonly property alias currentIndex: menu.currentIndex
    // The sub-pages' proxies this page listens to. They outlive the page, and a handler left
    // on them would stay for good, one more each time the page is let go of and made again.
    property var enabledSources: []

    signal sigGoBack()
    signal sigLoaded()
    signal sigPageLoaded()

    function switchPage(index) {
        if (index < 0 || index >= qmlList.length)
            return false
        menuShown = true
        menu.currentIndex = index
        return true
    }
    function getCurrLayoutSts() { return isInit ? menuShown : true }
    function getCurrPageName() { return menuList[menu.currentIndex] }
    function switchWindow(name) {
        if (pageMap[name] === undefined) {
            console.log("BodyPage2: no sub-page", name, "in", title)
            return false
        }
        return switchPage(pageMap[name])
    }
    function getCurrSubPageLayout() { return getCurrLayoutSts() }
    function getCurrSubPageName() { return getCurrPageName() }
    // Kept made while a sub-page fills the page (one of its own views is open), while the
    // sub-pages are still loading, or while a sub-page holds work of the operator's.
    function holdsUnsavedWork() {
        if (!menuShown || !allLoaded)
            return true
        for (var i = 0; i < subPages.count; ++i) {
            var sub = subPages.itemAt(i) ? subPages.itemAt(i).item : null
            if (sub && typeof sub.holdsUnsavedWork === "function" && sub.holdsUnsavedWork())
                return true
        }
        return false
    }
    // A sub-page's proxy tells that the entry at the path changed its enabled state.
    function onSubPageEnabledChanged(path) {
        if (!page.visible)
            return
        var at = path.lastIndexOf("->")
        var name = at >= 0 ? path.substring(at + 2) : path
        if (page.pageMap[name] === undefined)
            return
        var flags = page.enableArray.slice()
        flags[page.pageMap[name]] = _body.getEnable(name)
        page.enableArray = flags
    }
    function onGeneric(sigName, param) {
        if (sigName === "layoutChanged")
            menuShown = param !== 0
    }
    function refreshEnabled() {
        isInit = true
        var flags = _body.getEnableList(menuList)
        if (flags.length !== qmlList.length)
            return
        enableArray = flags
        if (!enableArray[menu.currentIndex])
            menu.currentIndex = 0
        Singleton.curWindowName = getCurrPageName()
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H - DEF.HEADER_H
    color: GColor.bGray1

    GMenu {
        id: menu
        objectName: "leftMenu"
        width: page.menuShown ? 152 : 0
        height: page.height
        visible: page.menuShown
        itemHeight: page.itemH !== undefined ? page.itemH : 36
        title: page.title
        menuList: page.menuList
        enableList: page.enableArray
        currentIndex: 0
        onExited: page.sigGoBack()
        onCurrentIndexChanged: {
            if (currentIndex < 0 || currentIndex >= page.menuList.length)
                return
            if (typeof _log !== "undefined" && _log)
                _log.recordOperation(TR.qtr("切换到") + page.menuList[currentIndex])
            if (page.visible)
                Singleton.curWindowName = page.menuList[currentIndex]
        }
    }

    Item {
        id: area
        x: menu.width
        width: page.width - x
        height: page.height

        Repeater {
            id: subPages
            model: page.qmlList

            delegate: Loader {
                id: subLoader
                property bool counted: false
                readonly property string subTitle: page.menuList[index]

                function countLoaded() {
                    if (counted)
                        return
                    counted = true
                    page.loadedCount += 1
                }

                width: area.width
                height: area.height
                asynchronous: true
                // One after another, the chosen one first.
                active: index <= page.loadedCount || index === menu.currentIndex
                source: active ? modelData : ""
                visible: menu.currentIndex === index
                enabled: index < page.enableArray.length ? page.enableArray[index] : true

                onStatusChanged: {
                    if (status === Loader.Error) {
                        console.error("sub-page", subTitle, "failed to load")
                        Qt.callLater(countLoaded)
                        return
                    }
                    if (status !== Loader.Ready)
                        return
                    if (item.pageTitle !== undefined)
                        item.pageTitle = subTitle
                    if (item.sigGeneric !== undefined)
                        item.sigGeneric.connect(page.onGeneric)
                    var map = page.pageMap
                    map[subTitle] = index
                    page.pageMap = map
                    var proxy = _body.getObj(subTitle)
                    if (proxy && proxy.sigEnabledChanged !== undefined) {
                        proxy.sigEnabledChanged.connect(page.onSubPageEnabledChanged)
                        page.enabledSources.push(proxy)
                    }
                    // Counted after this change settles: the count drives `active`, and
                    // changing it from inside the loader's own status change is a loop.
                    Qt.callLater(countLoaded)
                }
            }
        }
    }

    onLoadedCountChanged: {
        if (loadedCount > 0)
            sigPageLoaded()
        if (loadedCount === qmlList.length)
            sigLoaded()
    }
    onVisibleChanged: if (visible) refreshEnabled()
    // Every sub-page can be chosen by its title before it has loaded.
    Component.onDestruction: {
        for (var i = 0; i < enabledSources.length; ++i)
            enabledSources[i].sigEnabledChanged.disconnect(page.onSubPageEnabledChanged)
        enabledSources = []
    }
    Component.onCompleted: {
        var map = {}
        for (var i = 0; i < menuList.length; ++i)
            map[menuList[i]] = i
        pageMap = map
    }
}
