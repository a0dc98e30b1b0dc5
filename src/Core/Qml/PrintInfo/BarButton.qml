import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPControls 1.0

// The message bar's close and expand buttons.
GButton2 {
    width: 32
    height: 32
    padding: 0
    display: QQC2.AbstractButton.IconOnly
    icon.width: 20
    icon.height: 20
    iconColors: [GColor.gray3, GColor.grayB7, GColor.gray7, GColor.gray3, GColor.gray3]
    bgColors: ["transparent", GColor.grayB5, GColor.gray2, "transparent", "transparent"]
}
