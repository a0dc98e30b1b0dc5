import QtQuick 2.14
import TPControls 1.0

ButtonBase {
    textColors: [GColor.bGray8, GColor.brandColor10, GColor.brandColor10, GColor.brandColor10, GColor.gray8]
    iconColors: [GColor.bGray7, GColor.brandColor10, GColor.brandColor10, GColor.brandColor10, GColor.grayB8]
    bgColors: [GColor.gray1, GColor.b2, GColor.gray1, GColor.b2, GColor.bGray2]
    borderColors: [GColor.bGray7, GColor.brandColor10, GColor.brandColor10, GColor.brandColor10, GColor.bGray7]
    borderWidth: 1
}
