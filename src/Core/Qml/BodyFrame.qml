import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import TPSingleton 1.0
import "qrc:/Qml/uidef.js" as DEF

// The body area: one page per top-level menu item, made when it is first shown; a group
// becomes a second-level page with a left menu of its items. Nothing of the body is made at
// boot: the frame is ready once it knows its pages. A page not shown for a while is let go
// and made again when next shown, unless it holds work of the operator's (holdsUnsavedWork()
// of the page says so); what it shows lives in its proxy. Only the few pages shown last stay
// made out of sight: the others are let go as soon as the operator has stayed on a page for a
// moment, so that a walk over many pages never holds them all at once (pages made and let go
// one after the other leave the heap far less scattered than many let go together).
Rectangle {
    id: root
    objectName: "bodyFrame"

    property var pageModel: []
    // Title to index of every first-level page, made or not.
    property var pageMap: ({})
    // Pages made so far (first-level pages, and the sub-pages of the groups made).
    property int loadCount: 0
    property int subCount: 0
    property bool allLoaded: false
    property int currentIndex: -1
    property string layoutText: ""
    // How long a page stays made once it is no longer shown; 0 keeps every page made.
    property int releaseAfterMs: 30000
    // How many pages out of sight stay made, the ones shown last; the others are let go once
    // no page has been switched to for keptPagesSettleMs (not in the middle of a show).
    property int keptOutOfSight: 3
    property int keptPagesSettleMs: 500
    // Counts the shows, to tell which page was shown last.
    property int showCount: 0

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
        var model = [].concat(layout.InfoArea || [], layout.CoreArea || [],
                              layout.MonitorArea || [], layout.SettingArea || [])
        var map = {}
        for (var i = 0; i < model.length; ++i)
            map[model[i].title] = i
        pageModel = model
        pageMap = map
        if (model.length > 0) {
            allLoaded = true
            sigLoadedVal(model.length)
            sigLoaded()
        }
    }
    // The page at the index when it has been made, else null.
    function pageAt(index) {
        var loader = stack.itemAt(index)
        return loader ? loader.item : null
    }
    // Makes the page at the index when it has not been made yet (at once, on this call) and
    // returns it; null for a page without a page file.
    function makePage(index) {
        var loader = stack.itemAt(index)
        if (!loader)
            return null
        loader.wanted = true
        return loader.item
    }
    function switchWindow(id) {
        makePage(id)
        currentIndex = id
        return true
    }
    function holdsWork(page) {
        return page !== null && typeof page.holdsUnsavedWork === "function" && page.holdsUnsavedWork()
    }
    // How many pages are made now.
    function madeCount() {
        var made = 0
        for (var i = 0; i < stack.count; ++i)
            made += pageAt(i) ? 1 : 0
        return made
    }
    // Lets go of the pages out of sight beyond the ones shown last (see keptOutOfSight).
    function releaseBeyondKept() {
        if (releaseAfterMs <= 0 || keptOutOfSight < 0)
            return
        var hidden = []
        for (var i = 0; i < stack.count; ++i) {
            var loader = stack.itemAt(i)
            if (loader && loader.item && !loader.visible)
                hidden.push(loader)
        }
        hidden.sort(function(a, b) { return b.shownAt - a.shownAt })
        for (var j = keptOutOfSight; j < hidden.length; ++j)
            hidden[j].release()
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
            var page = makePage(index)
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
        var groupPage = makePage(groupIndex)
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

    Repeater {
        id: stack
        model: root.pageModel

        delegate: Loader {
            id: pageLoader

            readonly property var entry: modelData
            readonly property bool group: entry.items !== undefined
            // Set while the page is asked for: from its first show until it is let go.
            property bool wanted: false
            property bool counted: false
            // The sub-page a group showed when it was let go, chosen again when it is made.
            property int keptSubPage: -1
            // When it was last shown, in shows of the body (0: not yet).
            property int shownAt: 0

            // Let go after the time out of sight; tried again later while the page holds
            // the operator's work or a wait is running (a handler of the page may be below it).
            function release() {
                if (visible || !item)
                    return
                if (!_body.mayReleasePages() || root.holdsWork(item)) {
                    releaseTimer.restart()
                    return
                }
                keptSubPage = group ? item.currentIndex : -1
                wanted = false
                source = ""
                _body.pagesReleased()
            }

            function markLoaded(reason) {
                if (counted)
                    return
                counted = true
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
            }

            width: root.width
            height: root.height
            visible: root.currentIndex === index
            // Made on the call that shows it, so that the caller finds it made.
            asynchronous: false
            active: wanted

            onActiveChanged: if (active && status === Loader.Null) begin()
            function timeOutOfSight() {
                if (visible || !item || root.releaseAfterMs <= 0)
                    releaseTimer.stop()
                else
                    releaseTimer.restart()
            }
            onVisibleChanged: {
                if (visible)
                    shownAt = ++root.showCount
                timeOutOfSight()
                settleTimer.restart()
            }
            Connections {
                target: root
                function onReleaseAfterMsChanged() { pageLoader.timeOutOfSight() }
            }

            Timer {
                id: releaseTimer
                interval: Math.max(root.releaseAfterMs, 1)
                onTriggered: pageLoader.release()
            }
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
                if (page.sigPageLoaded !== undefined)
                    page.sigPageLoaded.connect(function() { root.subCount += 1 })
                if (page.sigGoBack !== undefined)
                    page.sigGoBack.connect(function() { root.sigShowHome() })
                if (group && keptSubPage > 0)
                    page.switchPage(keptSubPage)
                if (group && page.sigLoaded !== undefined) {
                    page.sigLoaded.connect(function() { pageLoader.markLoaded("") })
                    // It may have finished before this connection.
                    if (page.allLoaded)
                        markLoaded("")
                } else {
                    markLoaded("")
                }
            }
        }
    }

    // Restarted whenever a page is shown or hidden (also by the home page covering the body),
    // so that a page is let go only once the operator stays on one.
    Timer {
        id: settleTimer
        interval: Math.max(root.keptPagesSettleMs, 1)
        onTriggered: root.releaseBeyondKept()
    }

    Component.onCompleted: readLayout()

    Connections {
        target: m_boot
        function onSigLanguageSelectFinished() { Qt.callLater(root.readLayout) }
    }
}
