import QtQuick 2.14
import TPControls 1.0

// The keyboard's own one-line field.  It never takes the focus (the page's field keeps it);
// the keyboard edits it through its functions and forwards hardware keys to it.
TextInput {
    id: input

    property string placeholder

    activeFocusOnPress: false
    selectByMouse: true
    cursorVisible: true
    clip: true
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 18
    color: GColor.gray8
    selectionColor: GColor.b7
    selectedTextColor: GColor.gray1
    cursorDelegate: Rectangle {
        width: 1
        color: GColor.b10
    }

    Text {
        textFormat: Text.PlainText
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        visible: input.length === 0
        text: input.placeholder
        font: input.font
        color: GColor.gray5
        elide: Text.ElideRight
    }
}
