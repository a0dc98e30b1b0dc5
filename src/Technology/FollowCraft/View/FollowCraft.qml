import QtQuick 2.14

// The conveyor-tracking page until its parameter pages are built.
Rectangle {
    color: "#F5F6F8"
    Text {
        anchors.centerIn: parent
        font.pixelSize: 18
        color: "#303133"
        text: typeof TR !== "undefined" ? TR.qtr("跟随工艺") : "跟随工艺"
    }
}
