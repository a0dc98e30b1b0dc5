import QtQuick 2.14
import TPControls 1.0
import "KeyFace.js" as KeyFace

Item {
    id: keyRoot

    property string imageSource
    property string text
    property int key: Qt.Key_unknown
    property bool customKey: false

    width: 68
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: mouse.pressed ? GColor.b10 : GColor.gray1
        border.width: 1
        border.color: mouse.pressed ? GColor.brandColor10 : GColor.gray5
        Image {
            id: picture
            anchors.centerIn: parent
            visible: keyRoot.imageSource !== ""
            source: keyRoot.imageSource
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: !picture.visible
            text: keyRoot.text
            font.pixelSize: 18
            color: GColor.gray8
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onPressed: {
            var face = KeyFace.of(keyRoot)
            if (!face)
                return
            if (keyRoot.customKey)
                face.keyPressed(keyRoot.key, keyRoot.text)
            else
                face.character(keyRoot.text)
        }
    }
}
