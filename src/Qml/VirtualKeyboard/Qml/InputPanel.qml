import QtQuick 2.14
import TPVirtualKeyboard 1.0

// The on-screen keyboard.  The main window shows it while the input method is visible and
// sends it the hardware keys; it hands them to the face in use.
Item {
    id: panel
    objectName: "SoftKeyboard"

    readonly property alias fullKeyboard: full
    readonly property alias digitKeyboard: digit

    width: VKInputContext.digitKeyboard ? 336 : 800
    height: VKInputContext.digitKeyboard ? 296 : 300
    Keys.forwardTo: [VKInputContext.digitKeyboard ? digit : full]

    Keyboard {
        id: full
        objectName: "fullKeyboard"
        visible: !VKInputContext.digitKeyboard
        anchors.fill: parent
    }
    DigitKeyborad {
        id: digit
        objectName: "digitKeyboard"
        visible: VKInputContext.digitKeyboard
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // Made when the input method shows, after the field being edited was announced: the
    // face shown takes it up now.
    Component.onCompleted: {
        full.takeFocusInput()
        digit.takeFocusInput()
    }
}
