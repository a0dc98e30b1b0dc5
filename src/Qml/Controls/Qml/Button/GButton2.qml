import QtQuick 2.14
import TPControls 1.0

ButtonBase {
    id: control
    property color textColor: GColor.gray8
    property color bgColor: GColor.bGray2
    property real bgBroadWidth: 0
    property color bgBroadColor: GColor.bGray7

    textColors: [textColor, textColor, textColor, textColor, textColor]
    iconColors: [GColor.gray1, GColor.gray1, GColor.gray1, GColor.gray1, GColor.gray1]
    bgColors: [bgColor, bgColor, bgColor, bgColor, bgColor]
    borderColors: [bgBroadColor, bgBroadColor, bgBroadColor, bgBroadColor, bgBroadColor]
    borderWidth: bgBroadWidth
}
