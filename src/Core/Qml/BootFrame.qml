import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import "qrc:/Qml/uidef.js" as DEF

// The boot screen: picture, progress and status while the body pages load, the start-up
// checks run and the controller is connected; sigSkip(code) leaves it (1 connected, 0 not).
Rectangle {
    id: root
    objectName: "bootFrame"

    property int code: 0
    property bool externalLoaded: false
    property bool startLoadUI: false
    readonly property alias progressValue: progress.progressValue
    readonly property alias statusText: status.text

    signal sigSkip(var code)

    function setprogressValue(val) {
        progress.progressValue = Math.min(val, 98)
    }
    function setLoaded() {
        m_boot.setLoadFinish()
        m_boot.setBeginPercent(progress.progressValue)
        refreshTimer.start()
        externalLoaded = true
        if (waitingForPages) {
            waitingForPages = false
            m_boot.bootStart()
        }
    }
    function refresh() {
        if (externalLoaded)
            progress.progressValue = m_boot.getBootSchedulePercent()
    }
    // The connection starts once the body pages have loaded; until then setLoaded() does it.
    // (No polling: a re-queued check each turn would keep the event loop busy.)
    property bool waitingForPages: false
    function waitForPages() {
        if (externalLoaded)
            m_boot.bootStart()
        else
            waitingForPages = true
    }
    function showFailure(text) {
        messageBox.openWith(TR.qtr("错误"), text, TR.qtr("需重新安装软件，点击确认退出"),
                            messageBox.level_Failure, messageBox.type_OnlyOk)
    }
    function start() {
        if (!languageSelect.open())
            return
        Qt.callLater(function() {
            if (m_boot.bootInit() < 0)
                return
            status.text = TR.qtr("初始化系统资源......")
            startLoadUI = true
            waitForPages()
            m_boot.sigLanguageSelectFinished()
        })
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H
    color: GColor.bGray1

    // The boot screen shows once: its pictures are not kept in the image cache, and they are
    // let go when it hides.
    Image {
        id: bootPicture
        objectName: "bootPicture"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 140
        cache: false
        source: root.visible ? "qrc:/resource/boot.png" : ""
    }
    Image {
        objectName: "bootLogo"
        width: 168
        height: 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 84
        anchors.horizontalCenter: parent.horizontalCenter
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
        source: root.visible ? "qrc:/resource/logo.png" : ""
    }
    Button {
        id: skipButton
        objectName: "skipButton"
        width: 60
        height: 32
        anchors.right: parent.right
        anchors.rightMargin: 40
        y: 40
        visible: root.externalLoaded
        text: TR.qtr("跳过")
        font.pixelSize: 14
        background: Rectangle { color: GColor.gray3; radius: 4 }
        onClicked: root.sigSkip(root.code)
    }
    Text {
        id: status
        objectName: "bootStatus"
        width: 336
        height: 18
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        color: GColor.gray7
        elide: Text.ElideRight
        text: TR.qtr("初始化系统资源......")
    }
    GProgressBar {
        id: progress
        objectName: "bootProgress"
        width: 336
        height: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 52
        anchors.horizontalCenter: parent.horizontalCenter
    }

    Timer {
        id: refreshTimer
        interval: 1000
        repeat: true
        onTriggered: root.refresh()
    }
    Timer {
        id: delayTimer
        interval: 1000
        onTriggered: if (root.visible) root.sigSkip(root.code)
    }
    GMessageBox {
        id: messageBox
        objectName: "bootMessageBox"
        onClosed: Qt.quit()
    }
    LanguageSelect {
        id: languageSelect
        onSigSelect: {
            // The program restarts in the new language; when it cannot, it stays and boots on
            // in the language it has (the failure is on the message bar).
            if (!m_boot.confirmationLanguage(name))
                languageSelect.visible = false
            root.waitForPages()
            m_boot.sigLanguageSelectFinished()
        }
        onClosed: {
            root.startLoadUI = true
            m_boot.sigLanguageSelectFinished()
        }
        onSigError: root.showFailure(TR.qtr(info))
    }

    Connections {
        target: m_boot
        function onSigBootFinished() {
            root.code = 1
            root.refresh()
            delayTimer.start()
        }
        function onSigBootTimeOut() {
            root.code = 0
            root.refresh()
            delayTimer.start()
        }
        function onSigBootDescription(info) { status.text = info }
        function onSigBootFailed(errinfo) {
            root.showFailure(errinfo === "" ? TR.qtr("启动校验失败") : TR.qtr(errinfo))
        }
    }

    onVisibleChanged: {
        if (!visible) {
            refreshTimer.stop()
            m_boot.bootStop()
        }
    }
    Component.onCompleted: Qt.callLater(start)
}
