import QtQuick 2.14
import TPControls 1.0

// A page with nothing to show yet.
Rectangle {
    color: GColor.bGray1

    Image {
        id: picture
        width: 140
        height: 112
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -26
        asynchronous: true
        source: "qrc:/resource/no_info.png"
    }
    Text {
        anchors.top: picture.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        height: 18
        text: TR.qtr("暂无内容")
        color: GColor.gray6
    }
}
