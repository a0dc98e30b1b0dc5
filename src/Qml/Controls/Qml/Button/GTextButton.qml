import QtQuick 2.14
import TPControls 1.0

ButtonBase {
    textColors: [GColor.bGray7, GColor.brandColor10, GColor.brandColor8, GColor.gray8, GColor.gray8]
    hasBackground: false
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
}
