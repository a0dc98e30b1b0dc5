import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import TPTemplates 1.0
import "qrc:/Qml/uidef.js" as DEF

// The login dialog: the current mode, switching the user, changing the password and the
// password recovery.
Item {
    id: root
    objectName: "loginFrame"

    property var modeNames: []
    property alias page: stack.currentIndex
    readonly property var bigIcons: ["", ":/../../resource/user_custom_big.svg", ":/../../resource/user_editor_big.svg",
        ":/../../resource/user_manager_big.svg", ":/../../resource/user_factory_big.svg"]

    function record(text) { _log.recordOperation(TR.qtr(text)) }
    function open() {
        record("打开登录窗口")
        popup.open()
        visible = true
        if (modeNames.length === 0)
            modeNames = _login.getUserModeNameList()
    }
    function close() {
        popup.close()
        visible = false
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H
    visible: false
    onVisibleChanged: if (visible) stack.currentIndex = 0

    component BackTitle: GButtonIcon {
        width: 160
        height: 36
        iconW: 20
        iconH: 20
        iconBordMargin: 4
        fontSize: 16
        iconSource: ":/../../resource/left_arrow.png"
        bgColor: "transparent"
    }
    component PasswordField: Item {
        property alias text: field.text
        property alias field: field
        property alias placeholderText: field.placeholderText
        property int maxLength: 6
        property int hints: TP.KbDigits
        signal accepted()
        signal edited()
        function reset() { field.text = ""; field.echoMode = TextInput.Password }
        width: 288
        height: 36
        GTextField {
            id: field
            objectName: "passwordInput"
            anchors.fill: parent
            rightPadding: 36
            echoMode: TextInput.Password
            maximumLength: parent.maxLength
            // What the pendant's keyboard reads to choose its layout.
            property int keyboardHints: parent.hints
            onAccepted: parent.accepted()
            onTextEdited: parent.edited()
        }
        Image {
            objectName: "echoToggle"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: field.echoMode === TextInput.Password ? "qrc:/Resource/pwd_hide.png" : "qrc:/Resource/pwd_show.png"
            MouseArea {
                anchors.fill: parent
                onClicked: field.echoMode = field.echoMode === TextInput.Password ? TextInput.Normal : TextInput.Password
            }
        }
    }

    Popup {
        id: popup
        objectName: "loginPopup"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}

        Rectangle {
            implicitWidth: 320
            implicitHeight: 312
            color: GColor.bGray1
            radius: 4

            StackLayout {
                id: stack
                objectName: "loginStack"
                anchors.fill: parent
                anchors.margins: 16

                // 0: the current mode
                Item {
                    id: pageMode
                    property int mode: 1
                    onVisibleChanged: if (visible) {
                        var value = _login.getCurrentLoginModeValue()
                        if (value >= 1 && value <= 4)
                            modeIcon.source = root.bigIcons[value]
                        mode = value
                        modeName.text = _login.getCurrentLoginModeName()
                    }
                    Text {
                        text: TR.qtr("权限")
                        font.pixelSize: 18
                        font.weight: Font.Medium
                        color: GColor.gray8
                    }
                    Image {
                        id: modeIcon
                        y: 44
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 96
                        height: 96
                        source: root.bigIcons[1]
                    }
                    Text {
                        id: modeName
                        objectName: "modeName"
                        anchors.top: modeIcon.bottom
                        anchors.topMargin: 12
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Unknow"
                        font.pixelSize: 16
                        color: GColor.gray8
                    }
                    Column {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        spacing: 8
                        GButton {
                            objectName: "switchUserButton"
                            width: parent.width
                            height: 36
                            style: 1
                            text: TR.qtr("切换用户")
                            onClicked: stack.currentIndex = 1
                        }
                        GButton {
                            objectName: "changePasswordButton"
                            width: parent.width
                            height: 36
                            visible: pageMode.mode !== 1 && pageMode.mode !== 4
                            text: TR.qtr("修改密码")
                            onClicked: stack.currentIndex = 2
                        }
                    }
                }

                // 1: switch user
                Item {
                    id: pageSwitch
                    function confirm() {
                        if (!confirmButton.enabled)
                            return
                        root.record("切换到" + modeBox.currentText)
                        if (_login.login(modeBox.currentIndex, password.text) === 0)
                            root.close()
                    }
                    onVisibleChanged: if (visible) {
                        password.reset()
                        modeBox.currentIndex = Math.max(0, _login.getCurrentLoginModeValue() - 1)
                    }
                    BackTitle {
                        text: TR.qtr("切换用户")
                        onClicked: stack.currentIndex = 0
                    }
                    GComboBox {
                        id: modeBox
                        objectName: "modeBox"
                        y: 52
                        width: parent.width
                        height: 36
                        model: root.modeNames
                        imageModel: [":/../../resource/user_icon.png", ":/../../resource/edit_icon.png",
                            ":/../../resource/manage_icon.png", ":/../../resource/factory_icon.png"]
                        onCurrentIndexChanged: password.reset()
                    }
                    PasswordField {
                        id: password
                        objectName: "loginPassword"
                        y: 100
                        visible: modeBox.currentIndex > 0
                        onAccepted: pageSwitch.confirm()
                    }
                    Text {
                        objectName: "recoverLink"
                        y: 146
                        anchors.right: parent.right
                        visible: modeBox.currentIndex === 1 || modeBox.currentIndex === 2
                        text: TR.qtr("找回密码")
                        font.pixelSize: 14
                        color: GColor.brandColor9
                        MouseArea {
                            anchors.fill: parent
                            onClicked: stack.currentIndex = 3
                        }
                    }
                    GButton {
                        id: confirmButton
                        objectName: "loginConfirm"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 36
                        style: 1
                        enabled: password.text !== "" || modeBox.currentIndex === 0
                        text: TR.qtr("确定")
                        onClicked: pageSwitch.confirm()
                    }
                }

                // 2: change the password
                Item {
                    id: pageChange
                    function reset() {
                        oldPassword.reset()
                        newPassword.reset()
                        newPassword2.reset()
                        hint.text = ""
                    }
                    function confirm() {
                        root.record("确认修改密码")
                        if (newPassword.text.length !== 6 || newPassword2.text.length !== 6) {
                            hint.text = TR.qtr("密码需为6个字符")
                        } else if (newPassword.text !== newPassword2.text) {
                            hint.text = TR.qtr("两次输入的密码不一致")
                        } else if (_login.verifyUserPassword(oldPassword.text) !== 0) {
                            hint.text = TR.qtr("旧密码错误")
                        } else {
                            hint.text = ""
                            if (_login.modifyPassword(newPassword.text) === 0)
                                stack.currentIndex = 0
                        }
                    }
                    onVisibleChanged: if (visible) reset()
                    BackTitle {
                        text: TR.qtr("修改密码")
                        onClicked: stack.currentIndex = 0
                    }
                    Column {
                        y: 48
                        spacing: 8
                        PasswordField {
                            id: oldPassword
                            objectName: "oldPassword"
                            placeholderText: TR.qtr("请输入旧密码")
                            onEdited: hint.text = ""
                        }
                        PasswordField {
                            id: newPassword
                            objectName: "newPassword"
                            placeholderText: TR.qtr("请输入新密码")
                            onEdited: hint.text = ""
                        }
                        PasswordField {
                            id: newPassword2
                            objectName: "newPassword2"
                            placeholderText: TR.qtr("再次输入新密码")
                            onEdited: hint.text = ""
                        }
                        Text {
                            id: hint
                            objectName: "passwordHint"
                            height: 20
                            font.pixelSize: 14
                            color: GColor.r10
                        }
                    }
                    GButton {
                        objectName: "changeConfirm"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 36
                        style: 1
                        text: TR.qtr("确认修改")
                        onClicked: pageChange.confirm()
                    }
                }

                // 3: the password recovery
                Item {
                    id: pageRecover
                    function query() {
                        if (backup.text === "")
                            return
                        if (_login.checkManagerPwd(backup.text) === 0) {
                            recoverError.text = ""
                            stack.currentIndex = 4
                        } else {
                            recoverError.text = TR.qtr("备用密码不正确请重新输入")
                        }
                    }
                    onVisibleChanged: if (visible) { backup.reset(); recoverError.text = "" }
                    BackTitle {
                        text: TR.qtr("找回密码")
                        onClicked: stack.currentIndex = 1
                    }
                    PasswordField {
                        id: backup
                        objectName: "backupPassword"
                        y: 56
                        maxLength: 20
                        hints: TP.KbFull
                        placeholderText: TR.qtr("请输入备用密码")
                        onAccepted: pageRecover.query()
                    }
                    Text {
                        id: recoverError
                        objectName: "recoverError"
                        y: 100
                        font.pixelSize: 14
                        color: GColor.r10
                    }
                    GButton {
                        objectName: "recoverQuery"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 36
                        style: 1
                        enabled: backup.text !== ""
                        text: TR.qtr("查询")
                        onClicked: pageRecover.query()
                    }
                }

                // 4: the recovered password
                Item {
                    id: pageResult
                    property string stored: ""
                    property string error: ""
                    // The controller hands out its stored manager password whatever the
                    // current mode; a failed read says so instead of showing empty boxes.
                    onVisibleChanged: if (visible) {
                        stored = _login.readManagerPwd()
                        error = stored !== "" ? "" : TR.qtr("未能读取到已保存的密码")
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "recoveredError"
                        y: 150
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: GColor.r10
                        text: pageResult.error
                    }
                    BackTitle {
                        text: TR.qtr("找回密码")
                        onClicked: stack.currentIndex = 3
                    }
                    Row {
                        objectName: "recoveredBoxes"
                        y: 90
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Repeater {
                            model: 6
                            delegate: Rectangle {
                                width: 36
                                height: 44
                                radius: 4
                                color: GColor.bGray3
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "recoveredChar"
                                    anchors.centerIn: parent
                                    font.pixelSize: 20
                                    color: GColor.gray8
                                    text: index < pageResult.stored.length ? pageResult.stored.charAt(index) : ""
                                }
                            }
                        }
                    }
                }
            }

            Image {
                objectName: "loginClose"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                width: 20
                height: 20
                source: "qrc:/resource/close.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: {
                        root.record("关闭登录窗口")
                        root.close()
                    }
                }
            }
        }
    }
}
