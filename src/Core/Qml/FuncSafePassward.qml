import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// The password gate of the functional-safety settings: asks the controller whether a
// password is needed and has it check the entered one, sent as typed.
Item {
    id: gate
    objectName: "funcSafeGate"

    readonly property bool hasProxy: typeof _funcSafePassward !== "undefined" && _funcSafePassward
    // The password dialog, made when first needed and kept from then on.
    property var dialog: null

    signal sigSwitchToFuncSafe()

    function open() {
        // Without the gate's proxy nothing can check a password: the page stays closed.
        if (!hasProxy) {
            console.warn("功能安全密码检查不可用，未打开功能安全页面")
            if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
                _globalTipPopup.addGlobalTipPopup(0, 3, TR.qtr("功能安全密码检查不可用，未打开功能安全页面"))
            return
        }
        if (_funcSafePassward.checkSafeParaPassword() === 0) {
            sigSwitchToFuncSafe()
            return
        }
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(TR.qtr("功能安全密码输入"))
        if (!dialog)
            dialog = dialogComponent.createObject(gate, {parent: gate})
        dialog.field.text = ""
        dialog.field.echoMode = TextInput.Password
        dialog.open()
    }
    function confirm() {
        if (!hasProxy || !dialog)
            return
        if (_funcSafePassward.checkSafeParaPasswordText(dialog.field.text) === 0) {
            dialog.close()
            sigSwitchToFuncSafe()
        }
    }

    width: 800
    height: 480

    Component {
        id: dialogComponent
        Popup {
            id: popup
            objectName: "funcSafeDialog"
            readonly property alias field: field
            anchors.centerIn: parent
            width: 400
            height: 200
            modal: true
            padding: 0
            closePolicy: Popup.NoAutoClose
            background: Item {}

            Rectangle {
                anchors.fill: parent
                radius: 4
                color: GColor.gray1
                Text {
                    id: title
                    x: 24
                    y: 18
                    text: TR.qtr("输入密码")
                    font.pixelSize: 18
                    font.bold: true
                    color: GColor.gray8
                }
                Text {
                    id: prompt
                    x: 24
                    y: title.y + title.height + 18
                    text: TR.qtr("请输入安全认证密码")
                    font.pixelSize: 16
                    color: GColor.gray7
                }
                GLineEdit {
                    id: field
                    objectName: "funcSafeField"
                    x: 24
                    y: prompt.y + prompt.height + 10
                    minWitdh: 256
                    echoMode: TextInput.Password
                    maximumLength: 6
                    keyboardHints: TPV.TP.KbDigits
                    validator: RegularExpressionValidator { regularExpression: /^\d{0,6}$/ }
                    rightPadding: 36
                    onAccepted: gate.confirm()
                    Image {
                        objectName: "echoToggle"
                        x: parent.width - width
                        width: 32
                        height: 32
                        source: field.echoMode === TextInput.Password ? "qrc:/Resource/pwd_hide.png" : "qrc:/Resource/pwd_show.png"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: field.echoMode = field.echoMode === TextInput.Password ? TextInput.Normal
                                                                                              : TextInput.Password
                        }
                    }
                }
                Image {
                    objectName: "funcSafeClose"
                    x: parent.width - width
                    width: 36
                    height: 36
                    source: "qrc:/Resource/msgbox_close.png"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: popup.close()
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    spacing: 12
                    GGeneralButton {
                        objectName: "funcSafeCancel"
                        width: 80
                        height: 32
                        text: TR.qtr("取消")
                        onClicked: popup.close()
                    }
                    GMainButton {
                        objectName: "funcSafeOk"
                        width: 80
                        height: 32
                        text: TR.qtr("确定")
                        onClicked: gate.confirm()
                    }
                }
            }
        }
    }
}
