import QtQuick 2.14
import TPControls 1.0

// Tabs with an underline under the selected one.
Rectangle {
    id: root

    property var titleList: []
    property int currentIndex: 0
    property bool hoverStatus: false
    property int hoverIndex: -1
    property real itemWidth: 85
    property bool isAutoWidth: true
    property real textMagin: 12
    readonly property real titleTotalWidth: tabs.width

    width: 608
    height: 33
    color: "transparent"

    TabScroller {
        anchors.fill: parent
        contentWidth: tabs.width
        Row {
            id: tabs
            Repeater {
                model: root.titleList
                delegate: GButton {
                    id: tab
                    readonly property bool current: index === root.currentIndex
                    height: 32
                    radius: 4
                    autoWidth: root.isAutoWidth
                    width: root.isAutoWidth ? Math.max(minWidth, implicitTextWidth + textMargin + textMarginRight) : root.itemWidth
                    readonly property real implicitTextWidth: metrics.advanceWidth
                    text: modelData
                    selected: current
                    textMargin: root.textMagin
                    fontSize: 14
                    textFontWeight: Font.Medium
                    maximumLineCount: 2
                    bgColor: GColor.gray1; bgColorDisable: GColor.gray1; bgColorHover: GColor.gray1
                    bgColorPress: GColor.gray1; bgColorSelected: GColor.gray1
                    txtColor: GColor.gray8; txtColorHover: GColor.brandColor10; txtColorPress: GColor.brandColor10
                    txtColorSelected: GColor.brandColor10; txtColorDisable: GColor.gray5
                    bordWidth: 0; bordWidthHover: 0; bordWidthPress: 0; bordWidthSelected: 0; bordWidthDisable: 0
                    TextMetrics { id: metrics; text: tab.text; font.pixelSize: 14; font.weight: Font.Medium }
                    Rectangle {
                        visible: tab.current
                        width: parent.width
                        height: 2
                        anchors.bottom: parent.bottom
                        color: GColor.brandColor10
                    }
                    onHoveringChanged: {
                        root.hoverIndex = index
                        root.hoverStatus = hovering
                    }
                    onClicked: root.currentIndex = index
                }
            }
        }
        Rectangle {
            y: 32
            width: tabs.width
            height: 1
            color: GColor.bGray7
        }
    }
}
