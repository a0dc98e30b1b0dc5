import QtQuick 2.14
import TPTemplates 2.14 as C
import TPControls 1.0
import "qrc:/Qml/Header"

// The header bar across the top of the main view: navigation, user, control authority, log
// and notification on the left; the warm-up speed; on the right the state of motion control
// (plug-in marks, jog speed, mechanical units and cooperation, coordinate system, tool, work
// object and load) that opens the control panel, replaced by a red block while the
// controller is in its stop state.
Rectangle {
    id: header
    objectName: "headerFrame"

    signal sigNavigation()
    signal sigHome()
    signal sigUser()
    signal sigControl()
    signal sigLogShow()
    signal sigPanelState(var type)

    property var userIcon: ["qrc:/resource/user_custom_small.svg", "qrc:/resource/user_editor_small.svg",
                            "qrc:/resource/user_manager_small.svg", "qrc:/resource/user_factory_small.svg"]
    property var pluginSources: ["qrc:/Resource/Header/plugin1.png", "qrc:/Resource/Header/plugin2.png"]
    property var coordSources: ["qrc:/Resource/Header/coord_joint.png", "qrc:/Resource/Header/coord_world.png",
                                "qrc:/Resource/Header/coord_base.png", "qrc:/Resource/Header/coord_tool.png",
                                "qrc:/Resource/Header/coord_wobj.png"]
    property bool activeBody: false
    property bool configMechUnit: false
    property int activeExternalShaftIndex: 0
    property bool showNavText: typeof Cfg !== "undefined" && Cfg ? Cfg.get("home", "nav_text") === true : true

    // What the bar shows now, readable by tests and the other views.
    property int userMode: 1
    property bool testMode: false
    property int ctrlAuthority: 0
    property bool newLog: false
    property bool newInfo: false
    property bool warmUpShown: false
    property string warmUpSpeed: ""
    property int pluginNum: 0
    property string speedText: "100%"
    property bool cooperating: false
    property int coordIndex: 0
    property string toolText: "T 0"
    property string wobjText: "W 0"
    property string loadText: "L 0"
    property bool stopShown: false

    function hasObject(name) {
        switch (name) {
        case "_login": return typeof _login !== "undefined" && _login
        case "_log": return typeof _log !== "undefined" && _log
        case "_controlPanel": return typeof _controlPanel !== "undefined" && _controlPanel
        case "_mechUnit": return typeof _mechUnit !== "undefined" && _mechUnit
        case "_authority": return typeof _authority !== "undefined" && _authority
        }
        return false
    }
    function record(text) {
        if (hasObject("_log"))
            _log.recordOperation(TR.qtr(text))
    }
    function applyState(state) {
        stopShown = state === 2
    }
    function readMechUnits() {
        activeBody = _controlPanel.activeBody()
        configMechUnit = _controlPanel.configMechUnit()
        if (configMechUnit)
            activeExternalShaftIndex = _controlPanel.currentActiveExternalShaftIndex()
    }
    function readNumbers() {
        toolText = "T " + _controlPanel.getCurrentToolId()
        wobjText = "W " + _controlPanel.getCurrentWobjId()
        loadText = "L " + _controlPanel.getCurrentLoadId()
    }
    function setUserMode(mode) {
        if (mode >= 1 && mode <= 4)
            userMode = mode
    }
    function refresh() {
        if (hasObject("_authority"))
            ctrlAuthority = _authority.getCtrlAuthority()
        if (hasObject("_login"))
            setUserMode(_login.getCurrentLoginModeValue())
        if (hasObject("_controlPanel")) {
            _controlPanel.refreshControlPanelStatus()
            readNumbers()
        }
        applyState(_state.getState())
    }

    width: 800
    height: 44
    color: GColor.brandColor10

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    // ---- left side ------------------------------------------------------------------


    NavButton {
        showText: header.showNavText
        objectName: "headerNavigation"
        x: 0
        width: 78
        iconSource: "qrc:/resource/navigation.png"
        label: TR.qtr("导航")
        onClicked: header.sigNavigation()
    }
    Rectangle {
        x: 79
        y: 12
        width: 1
        height: 20
        color: GColor.gray4
    }
    Row {
        id: leftRow
        x: 80
        NavButton {
            showText: header.showNavText
            objectName: "headerUser"
            width: 72
            iconSource: header.userIcon[header.userMode - 1]
            label: TR.qtr("用户")
            onClicked: header.sigUser()
            Text {
                objectName: "headerTestMark"
                x: 10
                y: 2
                visible: header.testMode
                text: "T"
                font.pixelSize: 24
                font.bold: true
                color: "red"
            }
        }
        NavButton {
            showText: header.showNavText
            objectName: "headerControl"
            width: 72
            iconSource: header.ctrlAuthority === 0 ? "qrc:/resource/control.png"
                                                  : "qrc:/resource/control_other.png"
            label: TR.qtr("控制")
            onClicked: header.sigControl()
        }
        NavButton {
            showText: header.showNavText
            objectName: "headerLog"
            width: 72
            iconSource: "qrc:/resource/log.png"
            label: TR.qtr("日志")
            dot: header.newLog
            onClicked: {
                header.newLog = false
                header.sigLogShow()
            }
        }
        NavButton {
            showText: header.showNavText
            id: notifyButton
            objectName: "headerNotify"
            width: 72
            iconSource: "qrc:/resource/notify.png"
            label: TR.qtr("通知")
            dot: header.newInfo
            onClicked: _printInfo.changePrintInfoBarVisible()
        }
    }

    Rectangle {
        id: warmUpBox
        objectName: "headerWarmUp"
        x: leftRow.x + leftRow.width + 10
        anchors.verticalCenter: parent.verticalCenter
        visible: header.warmUpShown
        width: warmUpText.implicitWidth + 16
        height: 30
        radius: 4
        color: GColor.o3
        Text {
            textFormat: Text.PlainText
            id: warmUpText
            objectName: "headerWarmUpText"
            anchors.centerIn: parent
            text: TR.qtr("热机速度：") + header.warmUpSpeed
            font.pixelSize: 12
            color: GColor.gray8
        }
    }

    // ---- right side -----------------------------------------------------------------


    Row {
        id: rightRow
        objectName: "headerMotionRow"
        visible: !header.stopShown
        x: header.width - 96 - width
        height: parent.height
        spacing: 8

        Repeater {
            model: Math.min(header.pluginNum, header.pluginSources.length)
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                source: header.pluginSources[index]
            }
        }
        Rectangle {
            visible: header.pluginNum !== 0
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 20
            color: Qt.rgba(1, 1, 1, 0.4)
        }
        Item {
            objectName: "headerSpeed"
            width: 60
            height: parent.height
            Row {
                anchors.centerIn: parent
                spacing: 2
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    source: "qrc:/Resource/Header/speed.png"
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "headerSpeedText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.speedText
                    font.pixelSize: 14
                    color: GColor.gray1
                }
            }
            PanelArea { bar: header; recordText: "点击 标题栏->速度"; panelType: 2 }
        }
        Rectangle {
            objectName: "headerBody"
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: header.cooperating ? GColor.g6 : "transparent"
            Image {
                anchors.centerIn: parent
                width: 24
                height: 24
                sourceSize.width: 24
                sourceSize.height: 24
                source: header.activeBody ? "qrc:/Resource/Header/body_active.svg" : "qrc:/Resource/Header/body.svg"
            }
            PanelArea { bar: header; recordText: "点击 标题栏->机械单元"; panelType: 1 }
        }
        Item {
            objectName: "headerMechUnit"
            visible: header.configMechUnit
            width: 28
            height: parent.height
            Image {
                anchors.centerIn: parent
                width: 24
                height: 24
                sourceSize.width: 24
                sourceSize.height: 24
                source: (!header.activeBody && header.activeExternalShaftIndex >= 1 && header.activeExternalShaftIndex <= 3)
                        ? "qrc:/Resource/Header/mechUnit" + header.activeExternalShaftIndex + "_active.png"
                        : "qrc:/Resource/Header/mechUnit.svg"
            }
            PanelArea { bar: header; recordText: "点击 标题栏->机械单元"; panelType: 1 }
        }
        Item {
            objectName: "headerCoord"
            width: 45
            height: parent.height
            Image {
                objectName: "headerCoordIcon"
                x: 0
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                source: header.coordSources[header.coordIndex] || header.coordSources[0]
            }
            Column {
                x: 22
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: [header.toolText, header.wobjText, header.loadText]
                    Text {
                        textFormat: Text.PlainText
                        text: modelData
                        height: 12
                        font.pixelSize: 10
                        color: GColor.gray1
                    }
                }
            }
            PanelArea { bar: header; recordText: "点击 标题栏->坐标系"; panelType: 1 }
        }
    }
    Rectangle {
        visible: !header.stopShown
        x: header.width - 90
        y: 12
        width: 1
        height: 20
        color: Qt.rgba(1, 1, 1, 0.4)
    }
    Image {
        id: panelImage
        objectName: "headerControlPanel"
        visible: !header.stopShown
        x: header.width - 64 - width
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        source: "qrc:/Resource/Header/controlPanel.png"
        PanelArea { bar: header; recordText: "点击 标题栏->控制面板"; panelType: 0; anchors.margins: -6 }
    }

    // Never over the warm-up box: on the narrow pendant screen the block starts after it.
    Rectangle {
        objectName: "headerStop"
        visible: header.stopShown
        x: header.width - width
        width: Math.min(366, header.width - (header.warmUpShown ? warmUpBox.x + warmUpBox.width + 8 : 0))
        height: parent.height
        color: GColor.r10
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: TR.qtr("快速停机被触发")
            font.pixelSize: 20
            color: "white"
        }
        Image {
            x: parent.width - 64 - width
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            source: "qrc:/Resource/Header/controlPanel.png"
            PanelArea { bar: header; recordText: "点击 标题栏->控制面板"; panelType: 0; anchors.margins: -6 }
        }
    }

    // ---- what the bar follows -------------------------------------------------------

    Connections {
        target: m_header
        function onSigWarmMachineInfo(isShow, speed) {
            header.warmUpShown = isShow
            header.warmUpSpeed = speed
        }
    }
    Connections {
        target: _printInfo
        function onNewInfoFlagVisibleChange(visible) { header.newInfo = visible }
    }
    Connections {
        target: _state
        function onSigStateChanged(state) { header.applyState(state) }
    }
    Connections {
        target: header.hasObject("_log") ? _log : null
        ignoreUnknownSignals: true
        function onNewLog() { header.newLog = true }
    }
    Connections {
        target: header.hasObject("_login") ? _login : null
        ignoreUnknownSignals: true
        function onSigLogin(mode) { header.setUserMode(mode) }
        function onSigLogOut() { header.userMode = 1 }
        function onSigTestMode(mode) { header.testMode = mode === 1 }
    }
    Connections {
        target: header.hasObject("_authority") ? _authority : null
        ignoreUnknownSignals: true
        function onSigCtrlAuthorityChanged(auth) { header.ctrlAuthority = auth }
    }
    Connections {
        target: header.hasObject("_mechUnit") ? _mechUnit : null
        ignoreUnknownSignals: true
        function onCooperateChanged(visible) {
            header.cooperating = visible === true && _mechUnit.getCooperateStatus() === true
        }
    }
    Connections {
        target: header.hasObject("_controlPanel") ? _controlPanel : null
        ignoreUnknownSignals: true
        function onPluginNumChanged(num) { header.pluginNum = num }
        function onSpeedChanged(speed) { header.speedText = speed + "%" }
        function onMechUnitStatusChanged() { header.readMechUnits() }
        function onCoordChanged(coordIndex) { header.coordIndex = coordIndex }
        function onToolWobjLoadIdChanged() { header.readNumbers() }
    }
}
