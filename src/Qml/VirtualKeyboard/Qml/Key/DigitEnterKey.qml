import QtQuick 2.14
import TPControls 1.0
import "KeyFace.js" as KeyFace

Item {
    id: keyRoot
    width: 144
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: !keyRoot.enabled ? GColor.brandColor3 : mouse.pressed ? GColor.brandColor11 : GColor.brandColor10
        Image {
            anchors.centerIn: parent
            source: "qrc:/VirtualKeyboard/Resource/confirmed.png"
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: {
            var face = KeyFace.of(keyRoot)
            if (face)
                face.keyClicked(Qt.Key_Enter, "Enter")
        }
    }
}
