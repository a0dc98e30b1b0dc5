import QtQuick 2.14
import TPControls 1.0

// Arch-shaped tabs standing on a line; the selected tab joins the page below it.
Rectangle {
    id: root

    property var titleList: []
    property var visibleList: []
    property var checkedIconList: []
    property var enableList: []
    property int currentIndex: 0
    property bool hoverStatus: false
    property int hoverIndex: -1
    property color bordColor: GColor.bGray5
    property color bgColor: GColor.bGray1
    property real itemWidth: 85
    property bool isAutoWidth: false
    property bool closeIcon: false
    property int closeType: 0
    property int itemAlignment: Text.AlignHCenter
    property real itemSpace: 4
    readonly property real titleTotalWidth: tabs.width

    signal changedIndex(int index)
    signal sigCloseIndex(int index)

    function validCount() {
        var n = 0
        for (var i = 0; i < titleList.length; ++i)
            if (visibleList[i] !== false)
                ++n
        return n
    }
    // A per-tab list without the closed tab's entry, so that the tabs after it keep theirs.
    function without(list, index) {
        if (!list || index >= list.length)
            return list
        var rest = list.slice()
        rest.splice(index, 1)
        return rest
    }
    function listsWithout(index) {
        return { titles: without(titleList, index), visible: without(visibleList, index),
                 checked: without(checkedIconList, index), enabled: without(enableList, index) }
    }
    function setLists(lists) {
        visibleList = lists.visible
        checkedIconList = lists.checked
        enableList = lists.enabled
        titleList = lists.titles
    }
    function closeItem(index) {
        if (typeof index !== "number" || index < 0 || index >= titleList.length)
            return
        setLists(listsWithout(index))
    }
    function setShown(index, status) {
        if (index < 0 || index >= visibleList.length)
            return
        var shown = visibleList.slice()
        shown[index] = status
        visibleList = shown
    }
    function hideItem(index) { setShown(index, false) }
    function showItem(index) { setShown(index, true) }

    width: 608
    height: 36
    color: "transparent"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: GColor.bGray7
    }

    TabScroller {
        anchors.fill: parent
        contentWidth: tabs.width
        Row {
            id: tabs
            objectName: "tabStrip"
            spacing: root.itemSpace
            height: root.height
            Repeater {
                model: root.titleList
                delegate: GButtonRadius {
                    id: tab
                    readonly property bool checkMark: root.checkedIconList[index] === true
                    readonly property bool current: index === root.currentIndex
                    visible: root.visibleList[index] !== false
                    enabled: root.enableList[index] !== false
                    height: root.height
                    radius: 8
                    bottomRadius: false
                    autoWidth: root.isAutoWidth
                    width: root.isAutoWidth ? Math.max(minWidth, metrics.advanceWidth + textMargin + textMarginRight)
                                            : root.itemWidth + (checkMark ? 20 : 0)
                    text: modelData
                    selected: current
                    fontSize: 14
                    horizontalAlignment: root.itemAlignment
                    textMargin: checkMark ? 30 : 12
                    textMarginRight: root.closeIcon ? 32 : 12
                    bgColor: GColor.bGray3; bgColorDisable: GColor.gray1; bgColorHover: GColor.bGray3
                    bgColorPress: GColor.bGray1; bgColorSelected: GColor.bGray1
                    txtColor: GColor.gray8; txtColorHover: GColor.brandColor10; txtColorPress: GColor.brandColor10
                    txtColorSelected: GColor.brandColor10; txtColorDisable: GColor.bGray8
                    bordColor: root.bordColor; bordColorHover: root.bordColor; bordColorPress: root.bordColor
                    bordColorSelected: root.bordColor; bordColorDisable: root.bordColor
                    bordWidth: 1; bordWidthHover: 1; bordWidthPress: 1; bordWidthSelected: 1; bordWidthDisable: 1
                    TextMetrics { id: metrics; text: tab.text; font.pixelSize: 14 }
                    Image {
                        visible: tab.checkMark
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        source: "qrc:/Resource/checked.svg"
                    }
                    Rectangle { // joins the selected tab to the page
                        visible: tab.current
                        x: 1
                        width: parent.width - 2
                        height: 1
                        anchors.bottom: parent.bottom
                        color: root.bgColor
                    }
                    Item {
                        visible: root.closeIcon
                        width: 26
                        height: parent.height
                        anchors.right: parent.right
                        Image {
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            source: "qrc:/Resource/close_black_16.png"
                        }
                        MouseArea {
                            objectName: "closeArea"
                            anchors.fill: parent
                            onClicked: {
                                var i = index
                                if (root.closeType === 0) {
                                    var lists = root.listsWithout(i)
                                    root.sigCloseIndex(i)
                                    root.setLists(lists)
                                } else {
                                    root.sigCloseIndex(i)
                                }
                            }
                        }
                    }
                    onHoveringChanged: {
                        root.hoverIndex = index
                        root.hoverStatus = hovering
                    }
                    onClicked: {
                        root.currentIndex = index
                        root.changedIndex(index)
                    }
                }
            }
        }
    }
}
