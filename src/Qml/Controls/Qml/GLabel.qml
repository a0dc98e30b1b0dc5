import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0

T.Label {
    textFormat: Text.PlainText
    id: root

    readonly property int labelType_TitleLevel0: 0
    readonly property int labelType_TitleLevel1: 1
    readonly property int labelType_TitleLevel2: 2
    readonly property int labelType_TitleLevel3: 3
    readonly property int labelType_ListTip: 4
    readonly property int labelType_TitleLevel4: 5
    readonly property int labelType_Text: 6
    readonly property int labelType_AuxiliaryText: 7
    readonly property int labelType_Custom: 8

    property string labelText: "label"
    property int labelType: 6
    property string fontType: "Source Han Sans CN"
    property real fontSize: 14
    property color fontColor: GColor.gray8
    property bool isBold: false
    property int hAlignment: Text.AlignHCenter
    property int vAlignment: Text.AlignVCenter
    property int labelWrapMode: Text.WrapAnywhere
    property int labelElide: Text.ElideNone

    readonly property real typePixelSize: [24, 20, 18.5, 16, 16, 14, 14, 12][labelType] || fontSize

    text: labelText
    color: fontColor
    font.family: labelType === labelType_Custom ? fontType : "Source Han Sans CN"
    font.pixelSize: labelType === labelType_Custom ? fontSize : typePixelSize
    font.weight: (labelType === labelType_TitleLevel0 || isBold) ? Font.Medium : Font.Normal
    horizontalAlignment: hAlignment
    verticalAlignment: vAlignment
    wrapMode: labelWrapMode
    elide: labelElide
    lineHeightMode: Text.FixedHeight
    // One line: 1.25 × the size; more than one line gets more air.
    lineHeight: (lineCount > 1 ? 1.5 : 1.25) * font.pixelSize
}
