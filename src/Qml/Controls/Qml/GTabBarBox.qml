import QtQuick 2.14
import TPControls 1.0

// Joined boxes; the separators beside the selected box take the selected border colour.
Rectangle {
    id: root

    property var titleList: []
    property int currentIndex: 0
    property bool hoverStatus: false
    property int hoverIndex: -1
    property color bordColor: GColor.bGray7
    property color bordColorSelect: GColor.brandColor10
    property color bgColorSelected: GColor.b1
    property color txtColorSelected: GColor.brandColor10
    property real itemWidth: 110
    property bool isAutoWidth: false
    property int pressedIndex: -1

    function setSelectByTitle(title) {
        var i = titleList.indexOf(title)
        if (i >= 0)
            currentIndex = i
    }
    // Separator i lies between tab i - 1 and tab i.
    function separatorColor(i) {
        if (i === currentIndex || i - 1 === currentIndex)
            return bordColorSelect
        return bordColor
    }

    width: 608
    height: 36
    radius: 4
    color: "transparent"

    Row {
        spacing: 0
        Repeater {
            model: root.titleList
            delegate: Row {
                Rectangle { // separator before every tab but the first
                    visible: index > 0
                    width: 1
                    height: root.height
                    color: root.separatorColor(index)
                }
                GButtonRadius {
                    id: tab
                    readonly property bool first: index === 0
                    readonly property bool last: index === root.titleList.length - 1
                    width: root.isAutoWidth ? Math.max(minWidth, metrics.advanceWidth + 26) : root.itemWidth
                    height: root.height
                    radius: 4
                    leftRadius: first
                    rightRadius: last
                    leftBorderDel: !first
                    rightBorderDel: !last
                    text: modelData
                    selected: index === root.currentIndex
                    fontSize: 14
                    textMargin: 13
                    textFontWeight: selected ? Font.Medium : Font.Normal
                    bgColor: GColor.gray1; bgColorHover: GColor.gray1; bgColorDisable: GColor.grayB1
                    bgColorPress: root.bgColorSelected; bgColorSelected: root.bgColorSelected
                    txtColor: GColor.gray8; txtColorHover: GColor.brandColor10; txtColorPress: root.txtColorSelected
                    txtColorSelected: root.txtColorSelected; txtColorDisable: GColor.gray5
                    bordColor: root.bordColor; bordColorHover: root.bordColor; bordColorPress: root.bordColor
                    bordColorDisable: root.bordColor; bordColorSelected: root.bordColorSelect
                    bordWidth: 1; bordWidthHover: 1; bordWidthPress: 1; bordWidthSelected: 1; bordWidthDisable: 1
                    TextMetrics { id: metrics; text: tab.text; font.pixelSize: 14 }
                    onHoveringChanged: {
                        root.hoverIndex = index
                        root.hoverStatus = hovering
                    }
                    onPressed: root.pressedIndex = index
                    onReleased: root.pressedIndex = -1
                    onClicked: root.currentIndex = index
                }
            }
        }
    }
}
