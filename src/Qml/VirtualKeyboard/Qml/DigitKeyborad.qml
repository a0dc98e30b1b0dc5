import QtQuick 2.14
import TPControls 1.0
import TPVirtualKeyboard 1.0
import "FaceActions.js" as Actions
import "Key"

// The digit keyboard: title, range line, the edited copy and a digit grid whose Enter key
// is enabled only while the copy is acceptable to the field's validator.
Rectangle {
    id: face

    readonly property bool isKeyboardFace: true
    property bool enterEnabled: true
    property bool hasValidator: false
    // The sign and the decimal point only where the field can take them: a point number
    // (0 to 9999) has neither.
    property bool acceptsMinus: true
    property bool acceptsDot: true
    function readKeys(validator) {
        if (!validator || validator.bottom === undefined) {
            acceptsMinus = true
            acceptsDot = true
            return
        }
        acceptsMinus = validator.bottom < 0
        acceptsDot = validator.decimals !== undefined && validator.decimals > 0
    }
    readonly property alias textInput: input
    readonly property alias title: titleText.text
    readonly property alias range: rangeText.text

    function character(t) { Actions.character(input, t, false) }
    function clearAction() { Actions.clear(input) }
    function enterAction() {
        if (enterEnabled)
            VKInputContext.enterText(input.text)
    }
    function keyPressed(key, text) {
        if (key === Qt.Key_Clear || key === Qt.Key_Backspace || text === "clear")
            clearAction()
        else if (key === Qt.Key_Left)
            Actions.moveCursor(input, -1)
        else if (key === Qt.Key_Right)
            Actions.moveCursor(input, 1)
    }
    function keyClicked(key, text) {
        if (key === Qt.Key_Enter || key === Qt.Key_Return)
            enterAction()
    }

    width: 336
    height: 296
    radius: 4
    color: GColor.gray1
    border.width: 1
    border.color: GColor.gray5
    Keys.forwardTo: [input]

    // Takes up the field being edited, when this face is the one shown.
    function takeFocusInput() {
        if (!face.visible)
            return
        var p = face.mapToItem(null, 0, 0)
        VKInputContext.setKeyboardRectangle(Qt.rect(p.x, p.y, face.width, face.height))
        titleText.text = VKInputContext.getKeyboardTitle()
        rangeText.text = VKInputContext.getKeyboardRange()
        Actions.load(input, VKInputContext)
        face.hasValidator = input.validator !== null
        face.readKeys(input.validator)
        if (face.hasValidator)
            VKInputContext.validate(input.text)
        else
            face.enterEnabled = true
        Actions.selectAllIfWanted(input, VKInputContext)
    }

    Connections {
        target: VKInputContext
        function onFocusInputChanged() { face.takeFocusInput() }
        function onEnterStatusChanged(status) {
            face.enterEnabled = status
        }
    }

    Text {
        id: titleText
        objectName: "digitTitle"
        x: 20
        y: 12
        width: 296
        horizontalAlignment: Text.AlignLeft
        font.pixelSize: 14
        color: GColor.gray8
        elide: Text.ElideRight
    }
    Text {
        id: rangeText
        objectName: "digitRange"
        x: 20
        y: 40
        width: 296
        font.pixelSize: 14
        color: GColor.gray7
        elide: Text.ElideRight
    }
    Item {
        objectName: "closeButton"
        x: 296
        y: 0
        width: 40
        height: 68
        Image {
            y: 16
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/VirtualKeyboard/Resource/close.png"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: VKInputContext.hideVirtualKeyboard()
        }
    }
    Rectangle {
        x: 20
        y: 68
        width: 220
        height: 36
        radius: 4
        color: GColor.gray1
        border.width: 1
        border.color: GColor.b10
        FaceInput {
            id: input
            objectName: "keyboardInput"
            x: 8
            width: parent.width - 16
            height: parent.height
            onTextChanged: if (face.hasValidator) VKInputContext.validate(text)
            // Return and Enter act only while the Enter key is enabled.
            Keys.onReturnPressed: face.enterAction()
            Keys.onEnterPressed: face.enterAction()
            Keys.onEscapePressed: VKInputContext.hideVirtualKeyboard()
        }
    }
    DigitKey {
        x: 20 + 220 + 8
        y: 68
        width: 68
        customKey: true
        key: Qt.Key_Clear
        text: "clear"
        imageSource: "qrc:/VirtualKeyboard/Resource/clear.png"
    }
    Column {
        x: 20
        y: 112
        spacing: 8
        Row {
            spacing: 8
            DigitKey { text: "7" }
            DigitKey { text: "8" }
            DigitKey { text: "9" }
            DigitKey { customKey: true; key: Qt.Key_Left; imageSource: "qrc:/VirtualKeyboard/Resource/arrow_left.png" }
        }
        Row {
            spacing: 8
            DigitKey { text: "4" }
            DigitKey { text: "5" }
            DigitKey { text: "6" }
            DigitKey { customKey: true; key: Qt.Key_Right; imageSource: "qrc:/VirtualKeyboard/Resource/arrow_right.png" }
        }
        Row {
            spacing: 8
            DigitKey { text: "1" }
            DigitKey { text: "2" }
            DigitKey { text: "3" }
            DigitKey { objectName: "digitMinus"; text: "-"; enabled: face.acceptsMinus; opacity: enabled ? 1 : 0.35 }
        }
        Row {
            spacing: 8
            DigitKey { objectName: "digitDot"; text: "."; enabled: face.acceptsDot; opacity: enabled ? 1 : 0.35 }
            DigitKey { text: "0" }
            DigitEnterKey {
                objectName: "digitEnter"
                enabled: face.enterEnabled
            }
        }
    }

    MouseArea {
        property bool handleWheel: true
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: Actions.wheel(input, wheel)
    }
}
