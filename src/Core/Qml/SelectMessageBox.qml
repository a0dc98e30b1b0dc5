import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0

// A message box with a single-choice list; closed(btnId, selectIndex) reports the choice.
Rectangle {
    id: root

    readonly property int level_Info: 0
    readonly property int level_Success: 1
    readonly property int level_Warning: 2
    readonly property int level_Caution: 3
    readonly property int level_Failure: 4
    readonly property int close_Btn: 0
    readonly property int ok_Btn: 1
    readonly property int cancel_Btn: 2
    readonly property var levelPictures: ["msgbox_info.png", "msgbox_success.png", "msgbox_warning.png",
        "msgbox_caution.png", "msgbox_failure.png"]

    property string title
    property string content
    property var items: []
    property int level: level_Info
    property int selectIndex: 0

    signal closed(int btnId, int selectIndex)

    function openWith(title, content, items, level) {
        root.title = title
        root.content = content
        root.items = items || []
        root.level = level
        root.selectIndex = 0
        visible = true
    }
    function finish(btnId) {
        visible = false
        closed(btnId, selectIndex)
    }

    visible: false
    color: "#60000000"
    anchors.fill: parent
    z: 1000

    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: wheel.accepted = true }

    Rectangle {
        width: 480
        height: body.height + 32
        anchors.centerIn: parent
        radius: 8
        color: "white"

        Column {
            id: body
            x: 24
            y: 16
            width: parent.width - 48
            spacing: 12

            Row {
                spacing: 8
                Image {
                    width: 20
                    height: 20
                    source: "qrc:/Resource/" + (root.levelPictures[root.level] || root.levelPictures[0])
                }
                Text { textFormat: Text.PlainText; text: root.title; font.pixelSize: 16; font.bold: true; color: GColor.gray8 }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: root.content
                font.bold: true
                font.pixelSize: 14
                wrapMode: Text.WrapAnywhere
                color: GColor.gray8
            }
            Column {
                spacing: 4
                Repeater {
                    model: root.items
                    RadioButton {
                        objectName: "selectItem" + index
                        text: modelData
                        checked: index === root.selectIndex
                        onClicked: root.selectIndex = index
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                GSecondaryButton { objectName: "cancelButton"; width: 80; height: 32; text: TR.qtr("取消"); onClicked: root.finish(root.cancel_Btn) }
                GMainButton { objectName: "okButton"; width: 80; height: 32; text: TR.qtr("确定"); onClicked: root.finish(root.ok_Btn) }
            }
        }
        GCloseButton {
            x: parent.width - width - 8
            y: 8
            onClicked: root.finish(root.close_Btn)
        }
    }
}
