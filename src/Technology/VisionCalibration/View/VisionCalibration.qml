import QtQuick 2.14

// The calibration page until its calibration views are built.
Rectangle {
    color: "#F5F6F8"
    Text {
        anchors.centerIn: parent
        font.pixelSize: 18
        color: "#303133"
        text: typeof TR !== "undefined" ? TR.qtr("视觉标定") : "视觉标定"
    }
}
