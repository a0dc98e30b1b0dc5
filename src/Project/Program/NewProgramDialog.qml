import QtQuick 2.14
import QtQuick.Controls 2.14 as C
import TPControls 1.0

// The new-program dialog: the program's type and name.
Item {
    id: root

    property alias editText: field.text
    property string desLabel: ""
    property int maxLen: 26
    readonly property int btnType_Close: 0
    readonly property int btnType_Ok: 1
    readonly property int btnType_Cancel: 2

    signal closed(int btnId, int type, string value)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function cfg(name, fallback) {
        var v = typeof Cfg !== "undefined" && Cfg ? Cfg.get("project", name) : undefined
        return v === undefined || v === null || v === "" ? fallback : v
    }
    function open() { popup.open() }
    function openWith(value, description) {
        setDescription(description)
        open()
        field.text = value
    }
    function close() { popup.close() }
    function setDescription(text) { desLabel = text }
    function finish(btnId) {
        var type = radio.selectedIndex
        var value = field.text
        popup.close()
        closed(btnId, type, value)
    }

    anchors.centerIn: parent
    width: 480
    height: cfg("newProHeight", 300)
    visible: popup.visible

    C.Popup {
        id: popup
        objectName: "newProgramPopup"
        width: root.width
        height: root.height
        modal: true
        closePolicy: C.Popup.NoAutoClose
        padding: 0
        background: Rectangle { radius: 8; color: GColor.gray1 }
        contentItem: Item {
            Text {
                x: 24
                y: 20
                text: root.qtr("新建程序文件")
                font.pixelSize: 18
                font.bold: true
                color: GColor.gray8
            }
            Rectangle {
                objectName: "newProgramClose"
                width: 36
                height: 36
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                color: "transparent"
                Image { anchors.centerIn: parent; source: "qrc:/Resource/msgbox_close.png"; width: 16; height: 16 }
                MouseArea { anchors.fill: parent; onClicked: root.finish(root.btnType_Close) }
            }
            Column {
                x: 48
                y: 64
                spacing: 12
                Row {
                    spacing: 16
                    Text { width: 48; text: root.qtr("类型"); font.pixelSize: 16; color: GColor.gray8 }
                    GRadio {
                        id: radio
                        objectName: "programTypeRadio"
                        optionList: [root.qtr("通用程序"), root.qtr("入口程序"), root.qtr("中断程序")]
                        selectedIndex: 0
                        spacingValue: 10
                        columns: root.cfg("newProColumns", 3)
                        rows: root.cfg("newProRows", 1)
                    }
                }
                Row {
                    spacing: 16
                    Text { width: 48; text: root.qtr("名称"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter }
                    GLineEdit {
                        id: field
                        objectName: "programNameField"
                        width: 320
                        height: 36
                        maximumLength: root.maxLen
                        editType: 0
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "programNameDescription"
                    x: 64
                    width: 320
                    text: root.desLabel
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: GColor.r8
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                spacing: 16
                GButton {
                    objectName: "newProgramOk"
                    width: 80
                    height: 32
                    text: root.qtr("确定")
                    style: styleMain
                    onClicked: root.finish(root.btnType_Ok)
                }
                GButton {
                    objectName: "newProgramCancel"
                    width: 80
                    height: 32
                    text: root.qtr("取消")
                    onClicked: root.finish(root.btnType_Cancel)
                }
            }
        }
    }
}
