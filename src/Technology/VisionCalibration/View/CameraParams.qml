import QtQuick 2.14
import QtQuick.Controls 2.14 as C
import TPTemplates 1.0 as TPV
import TPControls 1.0

// Wizard page 0: the camera of the current calibration coordinate system (name, address,
// trigger and the reply's format), its connection through the controller and a trigger test.
Item {
    id: root
    objectName: "cameraParamsPage"

    property bool connected: false
    property bool loading: false
    readonly property string logPrefix: "点击 视觉标定->相机基本参数->"

    function qtr(text) { return typeof TR !== "undefined" ? TR.qtr(text) : text }
    function record(text) { if (typeof _log !== "undefined") _log.recordOperation(text) }

    function refreshConnected() { connected = _calib.isCameraConnected() }

    // The longest start of `text` that takes at most `bytes` bytes as UTF-8: the controller's
    // text fields count bytes, and a character is kept whole or not at all.
    function fitBytes(text, bytes) {
        var used = 0
        for (var i = 0; i < text.length; ) {
            var c = text.codePointAt(i)
            var n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4
            if (used + n > bytes)
                return text.substring(0, i)
            used += n
            i += c >= 0x10000 ? 2 : 1
        }
        return text
    }
    function limitField(field, bytes) {
        var fitted = fitBytes(field.text, bytes)
        if (fitted !== field.text)
            field.text = fitted
    }

    function load() {
        refreshConnected()
        var info = _calib.getCameraInfo()
        if (info.length !== _calib.getCameraInfoParamsCount())
            return
        loading = true
        var ip = String(info[1]).split(".")
        if (ip.length !== 4)
            ip = ["127", "0", "0", "1"]
        ip1.text = ip[0]; ip2.text = ip[1]; ip3.text = ip[2]; ip4.text = ip[3]
        port.text = String(info[2])
        name.text = info[0]
        trigger.selectedIndex = info[3]
        sendText.text = info[4]
        ioNumber.text = String(info[5])
        edge.selectedIndex = info[6]
        head.text = info[7]
        separator.text = info[8]
        terminator.text = info[9]
        loading = false
    }

    function save() {
        if (loading)
            return
        _calib.setCameraInfo([name.text, [ip1.text, ip2.text, ip3.text, ip4.text].join("."),
                              parseInt(port.text), trigger.selectedIndex, sendText.text,
                              parseInt(ioNumber.text), edge.selectedIndex, head.text, separator.text,
                              terminator.text])
    }

    onVisibleChanged: if (visible) load()
    Component.onCompleted: if (visible) load()

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.rightMargin: 16
        contentHeight: 423
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        C.ScrollBar.vertical: C.ScrollBar {}

        // Camera block: name, address, port and the connect button.
        Item {
            id: cameraBlock
            x: 18; y: 20
            width: 710; height: 80

            Column {
                spacing: 16
                Row {
                    spacing: 8
                    Text { width: 72; height: 32; text: root.qtr("相机名称"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                    GLineEdit {
                        id: name
                        objectName: "cameraName"
                        width: 316; height: 32
                        maximumLength: 19
                        enabled: !root.connected
                        onEditingFinished: root.save()
                    }
                }
                Row {
                    spacing: 8
                    Text { width: 72; height: 32; text: root.qtr("相机IP"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                    GLineEdit {
                        id: ip1
                        objectName: "cameraIp0"
                        width: 64; height: 32
                        maximumLength: 3
                        editType: 4
                        keyboardHints: TPV.TP.KbDigits
                        keyboardSelectAll: true
                        enabled: !root.connected
                        onEditingFinished: root.save()
                    }
                    Text { height: 32; text: "."; font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignBottom }
                    GLineEdit {
                        id: ip2
                        objectName: "cameraIp1"
                        width: 64; height: 32
                        maximumLength: 3
                        editType: 4
                        keyboardHints: TPV.TP.KbDigits
                        keyboardSelectAll: true
                        enabled: !root.connected
                        onEditingFinished: root.save()
                    }
                    Text { height: 32; text: "."; font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignBottom }
                    GLineEdit {
                        id: ip3
                        objectName: "cameraIp2"
                        width: 64; height: 32
                        maximumLength: 3
                        editType: 4
                        keyboardHints: TPV.TP.KbDigits
                        keyboardSelectAll: true
                        enabled: !root.connected
                        onEditingFinished: root.save()
                    }
                    Text { height: 32; text: "."; font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignBottom }
                    GLineEdit {
                        id: ip4
                        objectName: "cameraIp3"
                        width: 64; height: 32
                        maximumLength: 3
                        editType: 4
                        keyboardHints: TPV.TP.KbDigits
                        keyboardSelectAll: true
                        enabled: !root.connected
                        onEditingFinished: root.save()
                    }
                    Item { width: 12; height: 1 }
                    Text { height: 32; text: root.qtr("端口号"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                    GLineEdit {
                        id: port
                        objectName: "cameraPort"
                        width: 80; height: 32
                        editType: 5
                        keyboardHints: TPV.TP.KbDigits
                        keyboardSelectAll: true
                        enabled: !root.connected
                        onEditingFinished: root.save()
                    }
                }
            }

            GButton {
                objectName: "cameraConnectButton"
                anchors.right: parent.right
                anchors.top: parent.top
                width: 96; height: 32
                fontSize: 14
                text: root.connected ? root.qtr("断开连接") : root.qtr("连接相机")
                onClicked: {
                    if (root.connected) {
                        root.record(root.logPrefix + "断开连接")
                        _calib.disconnectCamera()
                    } else {
                        root.record(root.logPrefix + "连接相机")
                        _calib.connectCameraWithConfig()
                    }
                    root.refreshConnected()
                }
            }
        }

        Column {
            x: 18
            anchors.top: cameraBlock.bottom
            anchors.topMargin: 16
            width: 710
            spacing: 16

            Row {
                spacing: 8
                height: 32
                Text { width: 112; height: 32; text: root.qtr("相机触发方式"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                GRadio {
                    id: trigger
                    objectName: "cameraTrigger"
                    anchors.verticalCenter: parent.verticalCenter
                    optionList: [root.qtr("I/O触发"), root.qtr("以太网触发")]
                    maxContentLength: 180
                    spacingValue: 16
                    selectedIndex: 1
                    onClicked: {
                        root.record(root.logPrefix + optionList[selectedIndex])
                        root.save()
                    }
                }
            }

            // Trigger detail: the output and its edge, or the text sent.
            Item {
                width: parent.width; height: 32
                Row {
                    visible: trigger.selectedIndex === 0
                    spacing: 8
                    Text { width: 112; height: 32; text: root.qtr("输出I/O号"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                    GLineEdit {
                        id: ioNumber
                        objectName: "cameraIoNumber"
                        width: 96; height: 32
                        editType: 4
                        keyboardHints: TPV.TP.KbDigits
                        onEditingFinished: root.save()
                    }
                    Item { width: 16; height: 1 }
                    GRadio {
                        id: edge
                        objectName: "cameraEdge"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 230
                        optionList: [root.qtr("上升沿触发"), root.qtr("下降沿触发")]
                        maxContentLength: 230
                        spacingValue: 16
                        selectedIndex: 0
                        onClicked: {
                            root.record(root.logPrefix + optionList[selectedIndex])
                            root.save()
                        }
                    }
                }
                Row {
                    visible: trigger.selectedIndex === 1
                    spacing: 8
                    Text { width: 112; height: 32; text: root.qtr("发送的字符串"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                    GLineEdit {
                        id: sendText
                        objectName: "cameraSendText"
                        width: 590; height: 32
                        maximumLength: 16
                        onTextChanged: root.limitField(sendText, 16)
                        onEditingFinished: root.save()
                    }
                }
            }

            Row {
                spacing: 8
                Text { width: 112; height: 32; text: root.qtr("接受数据格式"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                Text { height: 32; text: root.qtr("帧头"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                GLineEdit { id: head; objectName: "cameraHead"; width: 96; height: 32; maximumLength: 8; onTextChanged: root.limitField(head, 8); onEditingFinished: root.save() }
                Item { width: 12; height: 1 }
                Text { height: 32; text: root.qtr("分隔符"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                GLineEdit { id: separator; objectName: "cameraSeparator"; width: 96; height: 32; maximumLength: 8; onTextChanged: root.limitField(separator, 8); onEditingFinished: root.save() }
                Item { width: 12; height: 1 }
                Text { height: 32; text: root.qtr("结束符"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                GLineEdit { id: terminator; objectName: "cameraTerminator"; width: 96; height: 32; maximumLength: 8; onTextChanged: root.limitField(terminator, 8); onEditingFinished: root.save() }
            }

            // The trigger test: the controller's reply as it arrived.
            Item {
                width: 710; height: 148
                Text {
                    y: 6
                    width: 104
                    text: root.qtr("相机通讯测试")
                    font.pixelSize: 16; color: GColor.gray8
                    wrapMode: Text.Wrap
                }
                GButton {
                    id: testButton
                    objectName: "cameraTestButton"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    width: 120; height: 32
                    fontSize: 14
                    text: root.qtr("相机通讯测试")
                    onClicked: {
                        root.record(root.logPrefix + "相机通讯测试")
                        enabled = false
                        testResult.text = _calib.testCommunication()
                        enabled = true
                    }
                }
                Rectangle {
                    x: 110; y: 40
                    width: 600; height: 100
                    radius: 4
                    border.color: GColor.grayB4
                    color: "transparent"
                    C.ScrollView {
                        anchors.fill: parent
                        anchors.margins: 15
                        clip: true
                        C.TextArea {
                            id: testResult
                            objectName: "cameraTestResult"
                            readOnly: true
                            wrapMode: Text.WrapAnywhere
                            font.pixelSize: 16
                            color: GColor.gray8
                            padding: 0
                            background: null
                        }
                    }
                }
            }
        }
    }
}
