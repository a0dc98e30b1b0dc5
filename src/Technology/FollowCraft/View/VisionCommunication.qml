import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPControls 1.0
import TPTemplates 1.0 as TPV

// The controller's camera link of the selected belt: the camera's address and port, the text
// to send, the answer's format; connect or disconnect, a test exchange, and saving the set-up.
// While shown it asks the controller for the link state every 800 ms.
Rectangle {
    id: root
    objectName: "visionCommunicationPage"

    readonly property var follow: typeof _follow !== "undefined" ? _follow : null
    readonly property bool authority: follow && follow.authority !== undefined ? follow.authority : true
    property int beltIndex: follow && follow.beltIndex !== undefined ? follow.beltIndex : 0
    property int status: 0
    readonly property bool connected: status !== 0
    property string answer: ""

    signal sigClose()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    function pageData() {
        return {
            "IPAddr": [ip0.text, ip1.text, ip2.text, ip3.text].join("."),
            "PortNum": port.text,
            "Data": sendText.text,
            "HeadTcp": head.text,
            "Separator": separator.text,
            "Terminator": terminator.text
        }
    }
    function load() {
        if (!follow || typeof follow.getParam !== "function")
            return
        var p = follow.getParam(11)
        if (!p)
            return
        var parts = String(p["IPAddr"] === undefined ? "" : p["IPAddr"]).split(".")
        if (parts.length === 4) {
            ip0.text = parts[0]; ip1.text = parts[1]; ip2.text = parts[2]; ip3.text = parts[3]
        }
        if (p["PortNum"] !== undefined) port.text = String(p["PortNum"])
        if (p["Data"] !== undefined) sendText.text = String(p["Data"])
        if (p["HeadTcp"] !== undefined) head.text = String(p["HeadTcp"])
        if (p["Separator"] !== undefined) separator.text = String(p["Separator"])
        if (p["Terminator"] !== undefined) terminator.text = String(p["Terminator"])
    }
    function poll() {
        if (!follow)
            return
        var s = follow.getCameraConnectStatus()
        if (s >= 0)
            status = s
    }

    width: 800
    height: 404
    color: "white"

    onVisibleChanged: {
        if (visible) {
            load()
            answer = ""
            poll()
            statusTimer.start()
        } else {
            statusTimer.stop()
        }
    }
    Component.onCompleted: if (visible) { load(); poll(); statusTimer.start() }

    component IpPart: GLineEdit {
        minWitdh: 64
        width: 64
        height: 36
        maximumLength: 3
        editType: 4
        keyboardHints: TPV.TP.KbDigits
        keyboardSelectAll: true
        horizontalAlignment: TextInput.AlignHCenter
        enabled: !root.connected
    }
    component Dot: Text {
        height: 36
        text: "."
        font.pixelSize: 18
        color: GColor.bGray10
        verticalAlignment: Text.AlignVCenter
    }

    Timer {
        id: statusTimer
        interval: 800
        repeat: true
        onTriggered: root.poll()
    }

    // Title bar.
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
            text: root.qtr("传送带") + root.beltIndex + root.qtr(": 视觉通讯配置")
            font.pixelSize: 18
            font.bold: true
            color: GColor.bGray10
        }
        GButton {
            objectName: "visionCloseButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            height: 30
            text: root.qtr("关闭")
            onClicked: { root.record("点击 跟随工艺->视觉通讯配置->关闭"); root.sigClose() }
        }
    }

    Column {
        x: 24
        y: titleBar.height + 12
        width: parent.width - 48
        spacing: 10

        Row {
            spacing: 6
            height: 36
            Text { width: 110; height: 36; text: root.qtr("视觉IP:"); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            IpPart { id: ip0; objectName: "visionIp0" }
            Dot {}
            IpPart { id: ip1; objectName: "visionIp1" }
            Dot {}
            IpPart { id: ip2; objectName: "visionIp2" }
            Dot {}
            IpPart { id: ip3; objectName: "visionIp3" }
            Item { width: 18; height: 1 }
            GButton {
                objectName: "visionConnectButton"
                width: 88
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                style: styleMain
                text: root.connected ? root.qtr("断开") : root.qtr("连接")
                enabled: root.authority
                onClicked: {
                    root.record("点击 跟随工艺->视觉通讯配置->" + (root.connected ? "断开" : "连接"))
                    if (!root.follow)
                        return
                    if (root.connected)
                        root.follow.cameraDisconnect()
                    else
                        root.follow.cameraConnect(root.pageData())
                    root.poll()
                }
            }
        }
        Row {
            spacing: 6
            height: 36
            Text { width: 110; height: 36; text: root.qtr("端口号:"); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            GLineEdit {
                id: port
                objectName: "visionPort"
                minWitdh: 100
                width: 100
                height: 36
                editType: 5
                maximumLength: 5
                keyboardHints: TPV.TP.KbDigits
                text: "3000"
                enabled: !root.connected
            }
            Item { width: 12; height: 1 }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                source: root.connected ? "../resource/connected.png" : "../resource/disconnect.png"
            }
            Text {
                textFormat: Text.PlainText
                objectName: "visionLinkState"
                height: 36
                text: root.connected ? root.qtr("已连接") : root.qtr("未连接")
                font.pixelSize: 16
                color: root.connected ? GColor.b10 : GColor.bGray8
                verticalAlignment: Text.AlignVCenter
            }
        }
        Row {
            spacing: 6
            height: 36
            Text { width: 110; height: 36; text: root.qtr("发送的字符串"); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            GLineEdit {
                id: sendText
                objectName: "visionSendText"
                minWitdh: 400
                width: 400
                height: 36
                editType: 0
                maximumLength: 256
                keyboardHints: TPV.TP.KbFull
            }
        }
        Row {
            spacing: 6
            height: 36
            Text { width: 110; height: 36; text: root.qtr("接收数据格式"); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            Text { height: 36; text: root.qtr("帧头"); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            GLineEdit { id: head; objectName: "visionHead"; minWitdh: 100; width: 100; height: 36; keyboardHints: TPV.TP.KbFull }
            Item { width: 8; height: 1 }
            Text { height: 36; text: root.qtr("分隔符"); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            GLineEdit { id: separator; objectName: "visionSeparator"; minWitdh: 100; width: 100; height: 36; keyboardHints: TPV.TP.KbFull }
            Item { width: 8; height: 1 }
            Text { height: 36; text: root.qtr("结束符"); font.pixelSize: 16; color: GColor.bGray10; verticalAlignment: Text.AlignVCenter }
            GLineEdit { id: terminator; objectName: "visionTerminator"; minWitdh: 100; width: 100; height: 36; keyboardHints: TPV.TP.KbFull }
        }
        Row {
            spacing: 12
            height: 110
            GButton {
                objectName: "visionTestButton"
                width: 130
                height: 32
                text: root.qtr("相机通讯测试")
                enabled: root.authority
                onClicked: {
                    root.record("点击 跟随工艺->视觉通讯配置->相机通讯测试")
                    var a = root.follow ? root.follow.cameraTest() : undefined
                    if (a !== undefined && a !== null)
                        root.answer = String(a)
                }
            }
            Column {
                spacing: 4
                Text { text: root.qtr("数据接收区:"); font.pixelSize: 16; color: GColor.bGray10 }
                Rectangle {
                    width: 480
                    height: 84
                    border.color: GColor.bGray5
                    radius: 4
                    QQC2.ScrollView {
                        anchors.fill: parent
                        anchors.margins: 4
                        clip: true
                        QQC2.TextArea {
                            objectName: "visionAnswer"
                            readOnly: true
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 14
                            text: root.answer
                        }
                    }
                }
            }
        }
    }

    GButton {
        objectName: "visionOkButton"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: 88
        height: 32
        style: styleMain
        text: root.qtr("确定")
        enabled: root.authority
        onClicked: {
            root.record("点击 跟随工艺->视觉通讯配置->确定")
            if (root.follow && typeof root.follow.setParam === "function")
                root.follow.setParam(11, root.pageData())
            root.sigClose()
        }
    }
}
