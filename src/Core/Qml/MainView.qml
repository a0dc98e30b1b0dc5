import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPSingleton 1.0
import "qrc:/Qml/uidef.js" as DEF

// The 800 x 480 operator screen: the boot screen first, then the main item with the home
// page or a page of the body frame, and the waiting indicator over everything.
Item {
    id: view
    objectName: "mainView"

    readonly property bool waitIsOpen: waiting.isOpened
    readonly property alias bodyLoader: bodyLoader
    readonly property alias header: header
    readonly property alias printInfoBar: printInfoBar
    readonly property alias positionBar: positionBar
    readonly property alias globalTips: globalTips
    readonly property alias controlPanel: controlPanel
    readonly property alias ctrlAuthority: ctrlAuthority
    readonly property alias funcSafeGate: funcSafeGate
    property int page: 0          // 0 boot screen, 1 main item
    property int contentPage: 0   // 0 home page, 1 body frame

    function record(text) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(TR.qtr(text))
    }
    function showHome() {
        contentPage = 0
        logPage.visible = false
        Singleton.curWindowName = "首页"
    }
    // A page asked for by its title from the home page, the more page or the drawer.
    function openPage(name) {
        if (name === TR.qtr("首页") || name === "首页") {
            showHome()
            return true
        }
        // The functional-safety pages open only through their password check.
        if (name === TR.qtr("功能安全")) {
            sigFunctionSafetyRequested()
            return false
        }
        return switchWindowsByName(name)
    }
    function openLogin() { loginFrame.open() }
    function showLog() { logPage.visible = true }
    function openNavigation() { navigation.open() }
    function closeNavigation() { navigation.close() }

    // The password check of the functional-safety pages answers this.
    signal sigFunctionSafetyRequested()
    onSigFunctionSafetyRequested: funcSafeGate.open()
    // No frame is drawn while the page is made and reads what it shows: the next frame shows
    // it whole.
    function switchWindowsByName(name) {
        _body.holdFrames(view)
        try {
            return showBodyPage(name)
        } finally {
            _body.releaseFrames()
        }
    }
    function showBodyPage(name) {
        var frame = bodyLoader.item
        // A failed switch is said until a switch to the same page goes well.
        if (!frame || frame.switchWindowByName(name) === false) {
            _globalTipPopup.raiseTip(0, 3, TR.qtr("切换失败"), "pageSwitch/" + name)
            return false
        }
        _globalTipPopup.withdraw("pageSwitch/" + name)
        page = 1
        contentPage = 1
        // A page asked for from the drawer or a shortcut comes out on top of the log page.
        logPage.visible = false
        return true
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H

    // The boot screen shows once: it is let go once the main item shows, after its own
    // handlers of the change have run.
    Loader {
        id: boot
        objectName: "bootFrameLoader"
        function setprogressValue(val) { if (item) item.setprogressValue(val) }
        function setLoaded() { if (item) item.setLoaded() }
        sourceComponent: Component {
            BootFrame {
                visible: view.page === 0
                onVisibleChanged: {
                    if (visible)
                        return
                    if (typeof _mainWindow !== "undefined" && _mainWindow)
                        _mainWindow.processAfterBootScreen()
                    bootRelease.start()
                }
                onSigSkip: {
                    view.page = 1
                    view.showHome()
                }
            }
        }
        Timer {
            id: bootRelease
            interval: 0
            onTriggered: {
                var body = typeof _body !== "undefined" ? _body : null
                // Not below a wait, where a handler of the boot screen may still be running.
                if (body && !body.mayReleasePages()) {
                    interval = 1000
                    restart()
                    return
                }
                boot.active = false
                if (body)
                    body.pagesReleased()
            }
        }
    }

    Item {
        id: mainItem
        objectName: "mainItem"
        anchors.fill: parent
        visible: view.page === 1

        // Above the header, at its right end.
        Status {
            id: stateLight
            x: parent.width - width
            z: 2
            onSigLogClose: {
                if (logPage.visible) {
                    logPage.visible = false
                    view.showHome()
                }
            }
        }

        HeaderFrame {
            id: header
            width: parent.width
            height: DEF.HEADER_H
            onSigHome: {
                view.record("点击首页")
                view.showHome()
                logPage.visible = false
            }
            onSigNavigation: {
                if (navigation.opened)
                    navigation.close()
                else
                    navigation.open()
            }
            onSigLogShow: {
                navigation.close()
                controlPanel.visible = false
                logPage.visible = !logPage.visible
            }
            onSigUser: {
                navigation.close()
                controlPanel.visible = false
                loginFrame.open()
            }
            onSigControl: {
                navigation.close()
                controlPanel.visible = false
                ctrlAuthority.open()
            }
            // 0 toggles the panel; 1 and 2 bring up the mechanical-unit or the motion page,
            // and close the panel when it already shows that page.
            onSigPanelState: {
                view.record("打开控制面板")
                navigation.close()
                if (type === 0) {
                    controlPanel.visible = !controlPanel.visible
                    return
                }
                var wanted = type === 1 ? 1 : 0
                if (!controlPanel.visible) {
                    controlPanel.switchControlPanalPage(wanted)
                    controlPanel.visible = true
                } else if (controlPanel.currSubPage !== wanted) {
                    controlPanel.switchControlPanalPage(wanted)
                } else {
                    controlPanel.visible = false
                }
            }
        }

        // Between the header and the position bar.
        Item {
            id: content
            y: header.height
            width: parent.width
            height: parent.height - header.height - positionBar.height

            Loader {
                id: homePage
                objectName: "homePage"
                anchors.fill: parent
                visible: view.contentPage === 0
                source: "qrc:/Qml/HomeFrame.qml"
                onLoaded: item.sigMenuSwitch.connect(function(name) { view.openPage(name) })
                onVisibleChanged: {
                    if (visible) {
                        positionBar.visible = false
                        Singleton.curWindowName = "首页"
                    }
                }
            }
            Loader {
                id: bodyLoader
                objectName: "bodyFrameLoader"
                anchors.fill: parent
                visible: view.contentPage === 1
                asynchronous: true
                onVisibleChanged: if (visible && item) positionBar.visible = true

                onLoaded: {
                    var frame = item
                    frame.sigLoadedVal.connect(function(val) { boot.setprogressValue(val) })
                    frame.sigLoaded.connect(function() { boot.setLoaded() })
                    frame.sigShowHome.connect(function() {
                        view.record("返回首页")
                        view.showHome()
                    })
                    // The frame is ready as soon as it knows its pages (it makes them when
                    // they are first shown), which may be before these connections.
                    if (frame.allLoaded) {
                        boot.setprogressValue(frame.pageModel.length)
                        boot.setLoaded()
                    }
                }
            }
        }

        // At the bottom, lifted by the position bar while that shows.
        PrintInfoBar {
            id: printInfoBar
            width: parent.width
            y: parent.height - height - positionBar.height
        }

        PositionInfoBar {
            id: positionBar
            width: parent.width
            height: visible ? 32 : 0
            y: parent.height - height
            visible: false
        }
    }

    // The tips float over every page and dialog (in the window's overlay, below the input
    // blocker of a wait and the keyboard), centred for the widest tip.
    GlobalTipPopup {
        id: globalTips
        parent: Overlay.overlay
        z: 100000
        // Over the view wherever the window's frame places it (the overlay spans the window).
        // mapToItem() makes no binding dependency: the view's position is read so that the
        // tips follow it.
        x: { void view.x; void view.y; return view.mapToItem(null, (view.width - width) / 2, 0).x }
        y: { void view.x; void view.y; return view.mapToItem(null, 0, 0).y }
    }

    // The log page, made when it first shows and kept from then on.
    Loader {
        id: logPage
        objectName: "logPageLoader"
        y: DEF.HEADER_H
        visible: false
        active: false
        sourceComponent: Component { Log { onSigGoBack: logPage.visible = false } }
        onVisibleChanged: {
            if (visible)
                active = true
            positionBar.visible = !visible && view.contentPage === 1
        }
    }

    Drawer {
        id: navigation
        objectName: "navigationDrawer"
        y: DEF.HEADER_H
        width: navigationContent.width
        height: view.height - DEF.HEADER_H
        edge: Qt.LeftEdge
        interactive: view.page === 1
        padding: 0
        background: Item {}
        QuickNavigation {
            id: navigationContent
            height: parent.height
            onSigHide: navigation.close()
            onSigChangedToSubPage: {
                navigation.close()
                logPage.visible = false
                view.openPage(pageName)
            }
        }
    }

    // The login dialog, made when first opened and kept from then on.
    Loader {
        id: loginFrame
        objectName: "loginLoader"
        active: false
        sourceComponent: Component { LoginFrame {} }
        function open() {
            active = true
            item.open()
        }
    }

    // The control panel slides over the body area; the control-authority dialog and the
    // functional-safety password gate lie over the whole view.
    ControlPanel {
        id: controlPanel
        objectName: "controlPanel"
        y: DEF.HEADER_H
        width: parent.width
        height: parent.height - DEF.HEADER_H
        visible: false
    }
    // Made when first opened and kept from then on.
    Loader {
        id: ctrlAuthority
        objectName: "ctrlAuthorityLoader"
        anchors.fill: parent
        active: false
        sourceComponent: Component { CtrlAuthority {} }
        function open() {
            active = true
            item.open()
        }
    }
    Connections {
        target: typeof _authority !== "undefined" && _authority ? _authority : null
        function onSigCtrlAuthorityChanged(authority) { Singleton.curCtrlAuthority = authority }
    }
    FuncSafePassward {
        id: funcSafeGate
        objectName: "funcSafeGate"
        onSigSwitchToFuncSafe: view.switchWindowsByName(TR.qtr("功能安全"))
    }
    Connections {
        target: typeof _controlPanel !== "undefined" ? _controlPanel : null
        function onVisibleChanged() { controlPanel.visible = !controlPanel.visible }
    }

    GWaiting {
        id: waiting
        objectName: "waiting"
        cancellable: typeof _printInfo !== "undefined" && _printInfo !== null && _printInfo.waitCancellable
        cancelText: TR.qtr("取消")
        onCancelRequested: _printInfo.cancelWaiting()
    }

    // Once the main item is up and the boot's work is over, the messages' glyphs are made in
    // idle time (GlyphWarmUp.qml); the strip goes once it has drawn them all.
    Loader {
        id: glyphWarmUp
        objectName: "glyphWarmUp"
        property bool started: false
        property bool done: false
        y: view.height - 1
        z: 1000000
        width: view.width
        height: 1
        active: false
        source: "qrc:/Qml/GlyphWarmUp.qml"
        // Let go after the strip's own handler has returned, and the fonts' pages it read with it.
        onLoaded: item.finished.connect(function() {
            Qt.callLater(function() {
                glyphWarmUp.active = false
                if (typeof _mainWindow !== "undefined" && _mainWindow)
                    _mainWindow.processAfterGlyphWarmUp()
                glyphWarmUp.done = true
            })
        })
    }
    Timer {
        id: glyphWarmUpDelay
        interval: 1000
        onTriggered: {
            if (typeof _mainWindow !== "undefined" && _mainWindow)
                _mainWindow.processBeforeGlyphWarmUp()
            glyphWarmUp.active = true
        }
    }
    onPageChanged: {
        if (page === 1 && !glyphWarmUp.started) {
            glyphWarmUp.started = true
            glyphWarmUpDelay.start()
        }
    }

    Connections {
        target: m_boot
        function onSigLanguageSelectFinished() {
            if (bodyLoader.source.toString() === "")
                bodyLoader.source = "qrc:/Qml/BodyFrame.qml"
        }
    }
    Connections {
        target: Singleton
        function onSigWaiting(info) { waiting.open(info, 1) }
        function onSigWaitingUndelay(info) { waiting.open(info, 0) }
        function onSigWaitingTimout(info, timeout) { waiting.open(info, 1, timeout) }
        function onSigSwitchWindow(name, arg) {
            if (name === "首页")
                view.showHome()
            else
                view.switchWindowsByName(name)
        }
    }
    // The waiting text of every runAndWait: the indicator, and with it the input blocker.
    Connections {
        target: _printInfo
        function onSigWaiting(info) { waiting.open(info, 1) }
    }
}
