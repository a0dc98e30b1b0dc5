import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import TPSingleton 1.0
import "qrc:/Qml/uidef.js" as DEF

// The body area: one page per top-level menu item, loaded one after the other in menu
// order; a group becomes a second-level page with a left menu of its items.
Rectangle {
    id: root
    objectName: "bodyFrame"

    property var pageModel: []
    property var pageMap: ({})
    property int loadCount: 0
    property int subCount: 0
    property bool allLoaded: false
    property int currentIndex: -1
    // A page that never reports (no sigLoaded, lost signal, failed load) does not hold up
    // the pages after it longer than this.
    property int pageTimeoutMs: 10000
    property string layoutText: ""

    signal sigShowHome()
    signal sigLoaded()
    signal sigLoadedVal(real val)

    function readLayout() {
        var layout = _body.layout
        var text = JSON.stringify(layout)
        if (text === layoutText)
            return
        layoutText = text
        pageMap = {}
        loadCount = 0
        subCount = 0
        allLoaded = false
        currentIndex = -1
        pageModel = [].concat(layout.InfoArea || [], layout.CoreArea || [],
                              layout.MonitorArea || [], layout.SettingArea || [])
    }
    function pageAt(index) {
        var loader = stack.itemAt(index)
        return loader ? loader.item : null
    }
    function switchWindow(id) {
        currentIndex = id
        return true
    }
    function isGroup(index) {
        return index >= 0 && index < pageModel.length && pageModel[index].items !== undefined
    }
    function switchWindowByName(name) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(TR.qtr("切换到") + name)
        var path = _body.getPathByName(name)
        if (path.length === 0 || path.length > 3) {
            console.error("switchWindowByName: no path for", name)
            return false
        }
        if (path.length < 3) {
            if (pageMap[name] === undefined)
                return false
            var index = pageMap[name]
            var page = pageAt(index)
            if (isGroup(index) && page && !page.getCurrSubPageLayout())
                Singleton.sigEveryThing(0, page.getCurrSubPageName(), "outPage", "subPage")
            switchWindow(index)
            Singleton.curWindowName = name
            return
        }
        var group = path[1]
        var title = path[2]
        if (pageMap[group] === undefined)
            return false
        var groupIndex = pageMap[group]
        var groupPage = pageAt(groupIndex)
        if (!groupPage)
            return false
        var menuShown = groupPage.getCurrSubPageLayout()
        var selected = groupPage.getCurrSubPageName()
        if (menuShown || selected !== title) {
            if (!menuShown)
                Singleton.sigEveryThing(1, selected, "outPage", "subPage")
            if (!groupPage.switchWindow(title))
                return false
        } else {
            Singleton.sigEveryThing(0, selected, "outPage", "subPage")
        }
        switchWindow(groupIndex)
        Singleton.curWindowName = name
        return true
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H - DEF.HEADER_H
    color: GColor.bGray1

    onLoadCountChanged: {
        sigLoadedVal(loadCount + subCount)
        if (pageModel.length > 0 && loadCount === pageModel.length && !allLoaded) {
            allLoaded = true
            sigLoaded()
        }
    }

    Repeater {
        id: stack
        model: root.pageModel

        delegate: Loader {
            id: pageLoader

            readonly property var entry: modelData
            readonly property bool group: entry.items !== undefined
            property bool counted: false

            function markLoaded(reason) {
                if (counted)
                    return
                counted = true
                watchdog.stop()
                if (reason !== "")
                    console.error("page", entry.title, reason)
                root.loadCount += 1
            }
            function begin() {
                if (group) {
                    var qmls = []
                    var titles = []
                    for (var i = 0; i < entry.items.length; ++i) {
                        qmls.push(entry.items[i].qml || "")
                        titles.push(entry.items[i].title)
                    }
                    setSource("qrc:/Qml/BodyPage2.qml", {"qmlList": qmls, "menuList": titles, "title": entry.title})
                } else if (entry.qml) {
                    source = entry.qml
                } else {
                    markLoaded("has no page file")
                    return
                }
                watchdog.start()
            }

            width: root.width
            height: root.height
            visible: root.currentIndex === index
            asynchronous: true
            active: index <= root.loadCount

            onActiveChanged: if (active && status === Loader.Null) begin()
            Component.onCompleted: if (active) begin()

            onStatusChanged: {
                if (status === Loader.Error) {
                    markLoaded("failed to load")
                    return
                }
                if (status !== Loader.Ready)
                    return
                var page = item
                if (page.pageTitle !== undefined)
                    page.pageTitle = entry.title
                if (page.sigPageLoaded !== undefined) {
                    page.sigPageLoaded.connect(function() {
                        root.subCount += 1
                        root.sigLoadedVal(root.loadCount + root.subCount)
                    })
                }
                var map = root.pageMap
                map[entry.title] = index
                root.pageMap = map
                if (page.sigGoBack !== undefined)
                    page.sigGoBack.connect(function() { root.sigShowHome() })
                if (group && page.sigLoaded !== undefined) {
                    page.sigLoaded.connect(function() { pageLoader.markLoaded("") })
                    // It may have finished before this connection.
                    if (page.allLoaded)
                        markLoaded("")
                } else {
                    markLoaded("")
                }
            }

            Timer {
                id: watchdog
                interval: root.pageTimeoutMs
                onTriggered: pageLoader.markLoaded("did not report loaded within " + interval + " ms")
            }
        }
    }

    Component.onCompleted: readLayout()

    Connections {
        target: m_boot
        function onSigLanguageSelectFinished() { Qt.callLater(root.readLayout) }
    }
}
