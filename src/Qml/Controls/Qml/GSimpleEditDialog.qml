import QtQuick 2.14
import TPTemplates 2.14 as C
import TPControls 1.0

// One-field input dialog.  It sits over the main window's content area ("winRect") and
// closes only through its buttons.
Item {
    id: root

    readonly property int btnType_Close: 0
    readonly property int btnType_Ok: 1
    readonly property int btnType_Cancel: 2

    property string title: TR.qtr("输入窗口")
    property string editLabel: TR.qtr("值")
    // The field, once the dialog has first been opened (the pop-up is made then, and kept).
    readonly property Item textField: content.item ? content.item.field : null
    property string editText
    onEditTextChanged: if (content.item && content.item.field.text !== editText) content.item.field.text = editText
    property string desLabel
    property int editType: 0
    property real editWidth: 384
    property int maxLen: 26
    property var editValidator: null

    signal closed(int btnId, string value)

    function open() {
        content.active = true
        content.item.popup.open()
        visible = true
    }
    function openWith(title, editLabel, editValue, editType, description) {
        root.title = title
        root.editLabel = editLabel
        root.editType = editType
        root.desLabel = description
        open()
        editText = editValue
    }
    function setDescription(text) {
        desLabel = text
    }
    function close() {
        if (content.item)
            content.item.popup.close()
        visible = false
    }
    function finish(btnId) {
        var value = editText
        close()
        closed(btnId, value)
    }

    visible: false
    width: 480
    height: 204
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    z: 1000
    Component.onCompleted: if (typeof winRect !== "undefined" && winRect) parent = winRect

    Loader {
        id: content
        active: false
        sourceComponent: Component {
            Item {
                property alias field: field
                property alias popup: popup
                C.Popup {
                    id: popup
                    modal: true
                    closePolicy: C.Popup.NoAutoClose
                    padding: 0
                    width: root.width
                    height: root.height
                    background: Item {}
                    // Modal without a dimmer: one would be made at every opening, with a context kept
                    // as long as the popup.
                    dim: false

                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: GColor.gray1

                        GLabel {
                            x: 24
                            y: 18
                            labelType: labelType_TitleLevel3
                            isBold: true
                            labelText: root.title
                        }
                        GCloseButton {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            onClicked: root.finish(root.btnType_Close)
                        }
                        GLabel {
                            id: label
                            x: 24
                            y: 72
                            labelType: labelType_TitleLevel3
                            labelText: root.editLabel
                        }
                        GLineEdit {
                            id: field
                            objectName: "editField"
                            x: label.x + label.width + 16
                            y: 64
                            minWitdh: root.editWidth
                            height: 36
                            editType: root.editType
                            maximumLength: root.maxLen
                            // Kept equal to editText both ways without a binding: the keyboard
                            // writes the text property, which would end a binding for good.
                            Component.onCompleted: text = root.editText
                            onTextChanged: root.editText = text
                            validator: root.editValidator ? root.editValidator : GFieldValidators.forType(root.editType)
                        }
                        GLabel {
                            x: field.x
                            anchors.top: field.bottom
                            anchors.topMargin: 12
                            labelType: labelType_AuxiliaryText
                            fontColor: GColor.gray7
                            labelText: root.desLabel
                            visible: root.desLabel !== ""
                        }
                        GMainButton {
                            id: okButton
                            objectName: "okButton"
                            width: 80
                            height: 32
                            font.pixelSize: 14
                            text: TR.qtr("确定")
                            // A value the field's validator does not accept is never handed on as confirmed.
                            enabled: field.acceptableInput
                            anchors.right: parent.right
                            anchors.rightMargin: 24
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 16
                            onClicked: root.finish(root.btnType_Ok)
                        }
                        GSecondaryButton {
                            objectName: "cancelButton"
                            width: 80
                            height: 32
                            font.pixelSize: 14
                            text: TR.qtr("取消")
                            anchors.right: okButton.left
                            anchors.rightMargin: 12
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 16
                            onClicked: root.finish(root.btnType_Cancel)
                        }
                    }
                }
            }
        }
    }
}
