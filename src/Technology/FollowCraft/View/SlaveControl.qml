import QtQuick 2.14
import TPControls 1.0
import TPSingleton 1.0
import TPTemplates 1.0 as TPV

// The slave's page of a shared camera: the master's address and this controller's member
// index, saved to the belt and the controller; connecting to and disconnecting from the
// master; the connection state, refreshed on every connection event while shown.
Rectangle {
    id: root
    objectName: "slaveControlPage"

    readonly property var follow: typeof _follow !== "undefined" ? _follow : null
    property int beltIndex: 0
    property string slaveIp: "0.0.0.0:0"
    property bool connected: false
    property bool edited: false
    property bool loading: false

    signal sigClose()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    function masterAddress() { return [ip0.text, ip1.text, ip2.text, ip3.text].join(".") }
    function save() {
        if (!follow)
            return false
        var ok = follow.saveSlaveControlParam(masterAddress(), parseInt(memberIndex.text, 10))
        if (ok)
            edited = false
        return ok
    }
    function load() {
        if (!follow || typeof follow.getParam !== "function")
            return
        var m = follow.getParam(15)
        if (m)
            show(m)
    }
    function show(m) {
        loading = true
        beltIndex = m["Index"] === undefined ? 0 : m["Index"]
        var ip = m["MasterIP"] || ["", "", "", ""]
        ip0.text = ip.length === 4 ? String(ip[0]) : ""
        ip1.text = ip.length === 4 ? String(ip[1]) : ""
        ip2.text = ip.length === 4 ? String(ip[2]) : ""
        ip3.text = ip.length === 4 ? String(ip[3]) : ""
        slaveIp = String(m["SlaveIP"] === undefined ? "0.0.0.0:0" : m["SlaveIP"])
        memberIndex.text = String(m["PartIndex"] === undefined ? 2 : m["PartIndex"])
        connected = m["ConnectStatus"] === true
        edited = false
        loading = false
    }
    function close() {
        record("点击 跟随工艺->从控->关闭")
        if (edited) {
            unsavedBox.open()
            return
        }
        sigClose()
    }

    width: 800
    height: 404
    color: "white"

    onVisibleChanged: {
        if (visible)
            load()
        if (follow)
            follow.setSlaveConnectMonitor(visible)
    }
    Component.onCompleted: if (visible) { load(); if (follow) follow.setSlaveConnectMonitor(true) }

    Connections {
        target: root.follow
        ignoreUnknownSignals: true
        function onSigSlaveConnnectInfoChanged() { if (root.visible) root.load() }
    }

    component IpPart: GLineEdit {
        minWitdh: 48
        width: 48
        height: 34
        maximumLength: 3
        editType: 4
        keyboardHints: TPV.TP.KbDigits
        horizontalAlignment: TextInput.AlignHCenter
        enabled: !root.connected
        onTextChanged: if (!root.loading) root.edited = true
    }
    component Dot: Text {
        height: 34
        text: "."
        font.pixelSize: 18
        color: GColor.bGray10
        verticalAlignment: Text.AlignVCenter
    }
    component Robot: Column {
        property int number: 0
        spacing: 2
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52
            height: 40
            radius: 6
            color: number === 0 ? GColor.b10 : GColor.bGray5
            Rectangle { x: 22; y: -14; width: 8; height: 16; color: parent.color }
            Rectangle { x: 14; y: -20; width: 24; height: 8; radius: 3; color: parent.color }
        }
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: root.qtr("主机") + number; font.pixelSize: 14; color: GColor.bGray10 }
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "(" + root.qtr("索引") + number + ")"; font.pixelSize: 13; color: GColor.bGray8 }
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 40
        color: GColor.bGray2
        Text {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.qtr("传送带") + root.beltIndex + root.qtr("：从控")
            font.pixelSize: 18
            font.bold: true
            color: GColor.bGray10
        }
        GButton {
            objectName: "slaveCloseButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            height: 30
            text: root.qtr("关闭")
            onClicked: root.close()
        }
    }

    // Four robots along one belt; the camera's controller is member 1.
    Item {
        id: picture
        x: 16
        y: titleBar.height + 12
        width: 360
        height: 200
        Row {
            y: 24
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 28
            Repeater {
                model: 4
                Robot { number: index }
            }
        }
        Rectangle {
            id: belt
            y: 126
            width: parent.width
            height: 30
            radius: 4
            color: GColor.bGray3
            border.color: GColor.bGray5
            Rectangle {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 20
                radius: 3
                color: "#F2A33A"
                Text { anchors.centerIn: parent; text: root.qtr("物体"); font.pixelSize: 12; color: "white" }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: belt.y + belt.height + 8
            spacing: 6
            Text { text: root.qtr("物体传送带运动方向"); font.pixelSize: 14; color: GColor.bGray8 }
            Text { text: "→"; font.pixelSize: 16; color: GColor.bGray8 }
        }
    }

    Column {
        x: picture.x + picture.width + 32
        y: titleBar.height + 20
        spacing: 14

        Row {
            spacing: 4
            Text { width: 100; height: 34; text: root.qtr("主控IP："); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            IpPart { id: ip0; objectName: "slaveIp0" }
            Dot {}
            IpPart { id: ip1; objectName: "slaveIp1" }
            Dot {}
            IpPart { id: ip2; objectName: "slaveIp2" }
            Dot {}
            IpPart { id: ip3; objectName: "slaveIp3" }
        }
        Row {
            spacing: 4
            Text { width: 100; height: 34; text: root.qtr("从控IP："); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            Text { textFormat: Text.PlainText; objectName: "slaveOwnAddress"; height: 34; text: root.slaveIp; font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
        }
        Row {
            spacing: 4
            Text { width: 100; height: 34; text: root.qtr("成员索引："); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            GLineEdit {
                id: memberIndex
                objectName: "slaveMemberIndex"
                minWitdh: 80
                width: 80
                height: 34
                text: "2"
                maximumLength: 1
                keyboardHints: TPV.TP.KbDigits
                validator: TPV.GIntValidator { bottom: 2; top: 5 }
                enabled: !root.connected
                onTextChanged: if (!root.loading) root.edited = true
            }
        }
        Row {
            spacing: 4
            Text { width: 100; height: 34; text: root.qtr("连接状态："); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            Text {
                textFormat: Text.PlainText
                objectName: "slaveLinkState"
                height: 34
                text: root.connected ? root.qtr("连接") : root.qtr("未连接")
                font.pixelSize: 16
                color: root.connected ? GColor.b10 : GColor.bGray8
                verticalAlignment: Text.AlignVCenter
            }
        }
        Row {
            spacing: 16
            topPadding: 10
            GButton {
                objectName: "slaveSaveButton"
                width: 100
                height: 32
                text: root.qtr("保存")
                onClicked: { root.record("点击 跟随工艺->从控->保存"); root.save() }
            }
            GButton {
                objectName: "slaveConnectButton"
                width: 120
                height: 32
                style: styleMain
                text: root.connected ? root.qtr("断开连接") : root.qtr("连接")
                onClicked: {
                    root.record("点击 跟随工艺->从控->" + (root.connected ? "断开连接" : "连接"))
                    if (!root.follow)
                        return
                    if (root.connected) {
                        if (root.follow.disOrConnectToMaster(false))
                            root.connected = false
                        return
                    }
                    root.save()
                    Singleton.sigWaitingUndelay(root.qtr("连接中，请稍候..."))
                    if (root.follow.disOrConnectToMaster(true))
                        root.connected = true
                    Singleton.sigWaitingUndelay("")
                }
            }
        }
    }

    GMessageBox {
        id: unsavedBox
        objectName: "slaveUnsavedBox"
        title: root.qtr("提示")
        content1: root.qtr("当前页面存在未保存数据，是否进行保存？")
        level: level_Warning
        type: type_Ok
        onClosed: {
            if (btnId === ok_Btn)
                root.save()
            root.edited = false
            root.sigClose()
        }
    }
}
