import QtQuick 2.14
import TPControls 1.0

ButtonBase {
    textColors: [GColor.brandColor5, GColor.brandColor10, GColor.brandColor10, GColor.brandColor10, GColor.brandColor10]
    bgColors: [GColor.transparent, GColor.bGray4, GColor.bGray3, GColor.transparent, GColor.transparent]
}
