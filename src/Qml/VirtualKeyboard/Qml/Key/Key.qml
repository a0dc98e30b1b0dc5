import QtQuick 2.14
import TPControls 1.0
import TPVirtualKeyboard 1.0
import "KeyFace.js" as KeyFace

// A keyRoot.  Keys are plain items with a mouse area: they never take the focus, so the field
// being edited keeps it while the operator types.
Item {
    id: keyRoot

    property string imageSource
    property string text
    property int key: Qt.Key_unknown
    property bool functionKey: false
    property bool customKey: false
    property bool enterKey: false
    property string displayText: text
    property int fontPixelSize: 24
    readonly property alias isPressed: mouse.pressed

    signal pressed()
    signal clicked()

    width: 70
    height: 48

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: mouse.pressed ? GColor.b10 : keyRoot.functionKey ? GColor.grayB5 : GColor.gray1
        border.width: mouse.pressed ? 1 : 0
        border.color: GColor.brandColor10
        Image {
            id: picture
            anchors.centerIn: parent
            visible: keyRoot.imageSource !== "" && keyRoot.displayText === keyRoot.text
            source: keyRoot.imageSource
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: !picture.visible
            text: (VKInputContext.uppercase && !keyRoot.functionKey && keyRoot.text !== " ")
                  ? keyRoot.displayText.toUpperCase() : keyRoot.displayText
            font.pixelSize: keyRoot.fontPixelSize
            color: GColor.gray8
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onPressed: {
            var face = KeyFace.of(keyRoot)
            keyRoot.pressed()
            if (!face)
                return
            if (keyRoot.functionKey || keyRoot.customKey)
                face.keyPressed(keyRoot.key, keyRoot.text)
            else
                face.character(keyRoot.text)
        }
        onClicked: {
            var face = KeyFace.of(keyRoot)
            keyRoot.clicked()
            if (face && (keyRoot.enterKey || keyRoot.functionKey))
                face.keyClicked(keyRoot.key, keyRoot.text)
        }
    }
}
