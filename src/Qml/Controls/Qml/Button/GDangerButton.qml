import QtQuick 2.14
import TPControls 1.0

ButtonBase {
    textColors: [GColor.r5, GColor.r11, GColor.r8, GColor.r10, GColor.r10]
    bgColors: [GColor.gray1, GColor.r1, GColor.gray1, GColor.gray1, GColor.gray1]
    borderColors: [GColor.r5, GColor.r11, GColor.r8, GColor.r10, GColor.r10]
    borderWidth: 1
}
