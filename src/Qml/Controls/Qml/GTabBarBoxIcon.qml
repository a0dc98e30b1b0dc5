import QtQuick 2.14
import TPControls 1.0

// Joined boxes with a picture per tab.
Rectangle {
    id: root

    property var titleList: []
    property var iconList: []
    property var iconSelectedList: []
    property int currentIndex: 0
    property bool hoverStatus: false
    property int hoverIndex: -1
    property color bordColor: GColor.gray4
    property color bordColorSelect: GColor.gray4
    property real itemWidth: 110
    property bool isAutoWidth: false

    function setSelectByTitle(title) {
        var i = titleList.indexOf(title)
        if (i >= 0)
            currentIndex = i
    }

    width: row.width + 2
    height: 38
    radius: 4
    color: "transparent"
    border.width: 1
    border.color: bordColor

    Row {
        id: row
        x: 1
        y: 1
        Repeater {
            model: root.titleList
            delegate: Row {
                Rectangle {
                    visible: index > 0
                    width: 1
                    height: 36
                    color: (index === root.currentIndex || index - 1 === root.currentIndex) ? root.bordColorSelect : root.bordColor
                }
                GButtonIcon {
                    readonly property bool current: index === root.currentIndex
                    width: root.itemWidth - 1
                    height: 36
                    radius: 0
                    text: modelData
                    selected: current
                    fontSize: 16
                    iconW: 20
                    iconH: 20
                    iconBordMargin: 6
                    iconSource: root.iconList[index] || ""
                    iconSourceSelected: root.iconSelectedList[index] || iconSource
                    iconSourcePress: root.iconSelectedList[index] || iconSource
                    bgColor: GColor.gray1; bgColorHover: GColor.gray1; bgColorDisable: GColor.grayB1
                    bgColorPress: GColor.brandColor10; bgColorSelected: GColor.brandColor10
                    txtColor: GColor.gray8; txtColorHover: GColor.brandColor10; txtColorPress: GColor.gray1
                    txtColorSelected: GColor.gray1; txtColorDisable: GColor.gray5
                    bordWidth: 0; bordWidthHover: 0; bordWidthPress: 0; bordWidthSelected: 0; bordWidthDisable: 0
                    onHoveringChanged: {
                        root.hoverIndex = index
                        root.hoverStatus = hovering
                    }
                    onClicked: root.currentIndex = index
                }
            }
        }
    }
}
