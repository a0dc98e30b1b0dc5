import QtQuick 2.14
import TPControls 1.0

// A picture-and-text button of a page's tool bar.
GButtonIcon {
    property int iconSize: 20
    style: styleText
    iconW: iconSize
    iconH: iconSize
    height: 36
    fontSize: 16
    autoWidth: true
}
