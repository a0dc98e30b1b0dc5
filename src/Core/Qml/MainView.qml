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
    readonly property alias bootFrame: boot
    readonly property alias bodyLoader: bodyLoader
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
        Singleton.curWindowName = "首页"
    }
    function switchWindowsByName(name) {
        var frame = bodyLoader.item
        if (!frame || frame.switchWindowByName(name) === false) {
            if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
                _globalTipPopup.addGlobalTipPopup(0, 3, TR.qtr("切换失败"))
            return false
        }
        page = 1
        contentPage = 1
        return true
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H

    BootFrame {
        id: boot
        visible: view.page === 0
        onSigSkip: {
            view.page = 1
            view.showHome()
        }
    }

    Item {
        id: mainItem
        objectName: "mainItem"
        anchors.fill: parent
        visible: view.page === 1

        // The header bar's place.
        Rectangle {
            id: header
            width: parent.width
            height: DEF.HEADER_H
            color: GColor.bGray4
        }

        Item {
            id: content
            y: header.height
            width: parent.width
            height: parent.height - header.height

            Loader {
                id: homePage
                objectName: "homePage"
                anchors.fill: parent
                visible: view.contentPage === 0
                source: "qrc:/Qml/Empty.qml"
            }
            Loader {
                id: bodyLoader
                objectName: "bodyFrameLoader"
                anchors.fill: parent
                visible: view.contentPage === 1
                asynchronous: true

                onLoaded: {
                    var frame = item
                    frame.sigLoadedVal.connect(function(val) { boot.setprogressValue(val) })
                    frame.sigLoaded.connect(function() { boot.setLoaded() })
                    frame.sigShowHome.connect(function() {
                        view.record("返回首页")
                        view.showHome()
                    })
                    // All pages may have loaded before these connections.
                    if (frame.allLoaded)
                        boot.setLoaded()
                }
            }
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
    CtrlAuthority {
        id: ctrlAuthority
        objectName: "ctrlAuthorityDialog"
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
    Connections {
        target: typeof _printInfo !== "undefined" ? _printInfo : null
        ignoreUnknownSignals: true
        function onSigWaiting(info) { waiting.open(info, 1) }
    }
}
