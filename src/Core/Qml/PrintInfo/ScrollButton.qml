import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPControls 1.0

// The message bar's line and page buttons.
GButton2 {
    property bool pageButton: false
    width: 36
    height: 44
    padding: 0
    display: QQC2.AbstractButton.IconOnly
    icon.width: 20
    icon.height: 20
    iconColors: [GColor.grayB7, GColor.grayB7, GColor.grayB7, pageButton ? GColor.grayB3 : GColor.grayB4,
                 pageButton ? GColor.grayB3 : GColor.grayB4]
    bgColors: ["transparent", GColor.grayB5, GColor.grayB2, "transparent", "transparent"]
    borderWidth: pageButton ? 1 : 0
    borderColors: [GColor.gray6, GColor.grayB5, GColor.grayB2, GColor.grayB5, GColor.grayB5]
}
