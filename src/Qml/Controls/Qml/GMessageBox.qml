import QtQuick 2.14
import TPControls 1.0

// Modal message box.  It covers the main window's content area ("winRect") and swallows
// every pointer event outside its box.
Rectangle {
    id: root

    readonly property int level_Info: 0
    readonly property int level_Success: 1
    readonly property int level_Warning: 2
    readonly property int level_Caution: 3
    readonly property int level_Failure: 4
    readonly property int type_Ok: 0
    readonly property int type_Delete: 1
    readonly property int type_OnlyOk: 2
    readonly property int type_None: 3
    readonly property int type_ThreeButton: 4
    readonly property int close_Btn: 0
    readonly property int ok_Btn: 1
    readonly property int cancel_Btn: 2
    readonly property int delete_Btn: 3
    readonly property int first_Btn: 4
    readonly property int second_Btn: 5
    readonly property int third_Btn: 6

    property string title: TR.qtr("提示")
    property string content1
    property string content2
    property int level: 0
    property int type: 0
    property bool rtCloseBtnVisible: true
    property string firstButtonText
    property string secondButtonText
    property string thirdButtonText

    // The buttons in force; set by open() only, so a change of `type` while shown does not
    // rearrange an open box.
    property int shownType: 0

    signal closed(int btnId)

    readonly property var levelPictures: ["qrc:/Resource/msgbox_info.png", "qrc:/Resource/msgbox_success.png",
        "qrc:/Resource/msgbox_warning.png", "qrc:/Resource/msgbox_caution.png", "qrc:/Resource/msgbox_failure.png"]

    // The level's picture in force; set by open() only, as shownType.
    property url shownPicture

    function open() {
        shownType = (type >= 0 && type <= 4) ? type : type_Ok
        shownPicture = levelPictures[level] || levelPictures[level_Info]
        content.active = true
        visible = true
        forceActiveFocus()
    }
    function openWith(title, content1, content2, level, type) {
        root.title = title
        root.content1 = content1
        root.content2 = content2
        root.level = level
        root.type = type
        open()
    }
    function close() {
        visible = false
    }
    function finish(btnId) {
        close()
        closed(btnId)
    }

    visible: false
    color: "#60000000"
    z: 1000
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    // Where the box shows: the main window's content area, unless a page sets another item
    // (the shell keeps its own dialogs in the operator view, inside the PC frame).
    property Item attachTo: typeof winRect !== "undefined" ? winRect : null
    Component.onCompleted: if (attachTo) parent = attachTo

    MouseArea { // swallows the pointer outside the box
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    // The box itself is made when it is first opened, then kept: a page holds several boxes
    // that most visits never open.
    Loader {
        id: content
        anchors.centerIn: parent
        active: false
        sourceComponent: Component {
            Rectangle {
                id: box
                width: 480
                height: 165 + text1.height + text2.height
                radius: 10
                color: "white"

                Text {
                    textFormat: Text.PlainText
                    x: 24
                    y: 16
                    text: root.title
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: GColor.gray8
                }
                GCloseButton {
                    objectName: "closeMark"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    visible: root.rtCloseBtnVisible
                    onClicked: root.finish(root.close_Btn)
                }
                Image {
                    id: picture
                    source: root.shownPicture
                    x: 22
                    y: 64
                    width: 32
                    height: 32
                }
                Text {
                    textFormat: Text.PlainText
                    id: text1
                    x: 66
                    y: 68
                    width: 380
                    text: root.content1
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    lineHeight: Qt.platform.os === "linux" ? 1.2 : 1.0
                    color: GColor.gray8
                }
                Text {
                    textFormat: Text.PlainText
                    id: text2
                    x: 66
                    anchors.top: text1.bottom
                    anchors.topMargin: 12
                    width: 380
                    text: root.content2
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    color: GColor.gray7
                }

                GMainButton {
                    id: okButton
                    objectName: "okButton"
                    height: 32
                    font.pixelSize: 14
                    text: TR.qtr("确定")
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    visible: root.shownType === root.type_Ok || root.shownType === root.type_OnlyOk
                    onClicked: root.finish(root.ok_Btn)
                }
                GDangerButton {
                    id: deleteButton
                    objectName: "deleteButton"
                    height: 32
                    font.pixelSize: 14
                    text: TR.qtr("删除")
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    visible: root.shownType === root.type_Delete
                    onClicked: root.finish(root.delete_Btn)
                }
                GGeneralButton {
                    objectName: "cancelButton"
                    height: 32
                    font.pixelSize: 14
                    text: TR.qtr("取消")
                    anchors.right: root.shownType === root.type_Delete ? deleteButton.left : okButton.left
                    anchors.rightMargin: 12
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    visible: root.shownType === root.type_Ok || root.shownType === root.type_Delete
                    onClicked: root.finish(root.cancel_Btn)
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 18
                    spacing: 12
                    layoutDirection: Qt.RightToLeft
                    visible: root.shownType === root.type_ThreeButton
                    // The first button stands where OK does and is drawn like it: the one the box
                    // proposes; the other two are the ways out.
                    GMainButton {
                        objectName: "firstButton"
                        height: 32
                        font.pixelSize: 14
                        text: root.firstButtonText
                        onClicked: root.finish(root.first_Btn)
                    }
                    GGeneralButton {
                        objectName: "secondButton"
                        height: 32
                        font.pixelSize: 14
                        text: root.secondButtonText
                        onClicked: root.finish(root.second_Btn)
                    }
                    GGeneralButton {
                        objectName: "thirdButton"
                        height: 32
                        font.pixelSize: 14
                        text: root.thirdButtonText
                        onClicked: root.finish(root.third_Btn)
                    }
                }
            }
        }
    }
}
