import QtQuick 2.14
import TPControls 1.0

ButtonBase {
    textColors: [GColor.bGray8, GColor.gray8, GColor.gray8, GColor.gray8, GColor.gray8]
    iconColors: [GColor.bGray7, GColor.grayB7, GColor.grayB7, GColor.grayB7, GColor.gray8]
    bgColors: [GColor.bGray3, GColor.bGray4, GColor.bGray2, GColor.bGray4, GColor.bGray3]
}
