import QtQuick 2.14
import TPControls 1.0
import TPVirtualKeyboard 1.0

Item {
    id: keyRoot
    width: 70
    height: 48

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: VKInputContext.uppercase ? GColor.b10 : GColor.grayB5
        border.width: VKInputContext.uppercase ? 1 : 0
        border.color: GColor.brandColor9
        Image {
            anchors.centerIn: parent
            source: "qrc:/VirtualKeyboard/Resource/shift.png"
        }
    }
    MouseArea {
        anchors.fill: parent
        onPressed: VKInputContext.uppercase = !VKInputContext.uppercase
    }
}
