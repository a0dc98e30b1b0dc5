import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0

// Placed at a dialog's top-right corner its cross sits 24 px from the right and 16 px from the top.
ButtonBase {
    hasBackground: false
    display: T.AbstractButton.IconOnly
    icon.source: "qrc:/Resource/close.svg"
    icon.width: 20
    icon.height: 20
    iconColors: [GColor.bGray7, GColor.brandColor10, GColor.brandColor8, GColor.gray8, GColor.gray8]
    padding: 2
    leftPadding: 0
    rightPadding: 24
    topPadding: 16
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
}
