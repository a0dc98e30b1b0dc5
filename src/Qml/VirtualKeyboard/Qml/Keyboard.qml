import QtQuick 2.14
import TPControls 1.0
import TPVirtualKeyboard 1.0
import "FaceActions.js" as Actions

// The full keyboard: a text bar with the edited copy and the letter or symbol layout below.
Rectangle {
    id: face

    readonly property bool isKeyboardFace: true
    property string layoutType: "Main"
    readonly property alias textInput: input

    function character(t) { Actions.character(input, t, VKInputContext.uppercase) }
    function clearAction() { Actions.clear(input) }
    function enterAction() { VKInputContext.enterText(input.text) }
    function keyPressed(key, text) {
        if (key === Qt.Key_Clear || key === Qt.Key_Backspace)
            clearAction()
        else if (key === Qt.Key_Space)
            character(" ")
    }
    function keyClicked(key, text) {
        if (key === Qt.Key_Enter || key === Qt.Key_Return)
            enterAction()
        else if (text === "123")
            layoutType = "Symbols"
        else if (text === "abc")
            layoutType = "Main"
    }
    width: 800
    height: 300
    color: GColor.grayB3
    Keys.forwardTo: [input]

    // Takes up the field being edited, when this face is the one shown.
    function takeFocusInput() {
        if (!face.visible)
            return
        var p = face.mapToItem(null, 0, 0)
        VKInputContext.setKeyboardRectangle(Qt.rect(p.x, p.y, face.width, face.height))
        face.layoutType = VKInputContext.getLayoutType()
        Actions.load(input, VKInputContext)
        Actions.selectAllIfWanted(input, VKInputContext)
    }

    Connections {
        target: VKInputContext
        function onFocusInputChanged() { face.takeFocusInput() }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: GColor.grayB0
        Rectangle { width: parent.width; height: 1; color: GColor.gray4 }
        FaceInput {
            id: input
            objectName: "keyboardInput"
            x: 16
            width: separator.x - 16 - 8
            height: parent.height
            Keys.onReturnPressed: face.enterAction()
            Keys.onEnterPressed: face.enterAction()
            Keys.onEscapePressed: VKInputContext.hideVirtualKeyboard()
        }
        Rectangle {
            id: separator
            x: closeButton.x - 1
            width: 1
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            color: GColor.gray3
        }
        Item {
            id: closeButton
            objectName: "closeButton"
            width: 64
            height: parent.height
            anchors.right: parent.right
            Image {
                anchors.centerIn: parent
                source: "qrc:/VirtualKeyboard/Resource/close.png"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: VKInputContext.hideVirtualKeyboard()
            }
        }
    }

    Loader {
        id: layout
        objectName: "layoutLoader"
        y: bar.height
        width: parent.width
        height: parent.height - bar.height
        source: "qrc:/Qml/Layouts/" + face.layoutType + ".qml"
    }

    MouseArea { // the pendant wheel moves the cursor
        property bool handleWheel: true
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: Actions.wheel(input, wheel)
    }
}
