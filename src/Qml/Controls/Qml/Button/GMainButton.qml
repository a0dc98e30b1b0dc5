import QtQuick 2.14
import TPControls 1.0

ButtonBase {
    textColors: [GColor.gray1, GColor.gray1, GColor.gray1, GColor.gray1, GColor.gray1]
    bgColors: [GColor.brandColor3, GColor.brandColor11, GColor.brandColor7, GColor.brandColor11, GColor.brandColor10]
}
