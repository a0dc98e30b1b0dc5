import QtQuick 2.14
import TPTemplates 2.14 as C
import TPControls 1.0

// Arch tabs shown a page at a time, with page buttons at the right.
Rectangle {
    id: root

    property var titleList: []
    property int currentIndex: -1
    property real itemWidth: 110
    property real itemSpace: 2
    property bool closeIcon: false
    property int closeType: 0
    property bool hoverStatus: false
    property int hoverIndex: -1

    // Paging is worked out by repage() rather than by bindings: a title list and an index
    // given together at creation would otherwise re-enter the paging while it is worked out
    // (a binding loop, and no tab shown until the index changed).
    readonly property alias perPage: paging.perPage
    readonly property alias pageCount: paging.pageCount
    property int page: 0

    signal sigItemClosed(int index, string name)

    function closeItem(index) {
        if (typeof index !== "number" || index < 0 || index >= titleList.length)
            return
        var titles = titleList.slice()
        titles.splice(index, 1)
        titleList = titles
    }
    function showPage(p) {
        if (p < 1 || p > pageCount)
            return
        currentIndex = (p - 1) * perPage
        page = p
    }
    function showCurrentPage() {
        page = currentIndex < 0 ? 0 : Math.floor(currentIndex / paging.perPage) + 1
    }
    function repage() {
        var count = titleList ? titleList.length : 0
        var per = Math.max(1, Math.min(count, Math.floor(width / itemWidth)))
        var pages = Math.ceil(count / per)
        paging.perPage = per
        paging.pageCount = pages
        showCurrentPage()
        if (page > pages)
            page = pages > 0 ? 1 : 0
    }

    height: 48
    color: "transparent"

    QtObject {
        id: paging
        property int perPage: 1
        property int pageCount: 0
    }

    onTitleListChanged: {
        if (titleList.length === 0)
            currentIndex = -1
        else if (currentIndex >= titleList.length)
            currentIndex = titleList.length - 1
        repage()
    }
    onWidthChanged: repage()
    onItemWidthChanged: repage()
    onCurrentIndexChanged: showCurrentPage()
    Component.onCompleted: repage()

    Row {
        id: tabs
        objectName: "tabStrip"
        y: 8
        width: root.width - 68
        spacing: root.itemSpace
        clip: true
        Repeater {
            model: root.titleList
            delegate: GButtonRadius {
                id: tab
                readonly property bool current: index === root.currentIndex
                visible: root.page > 0 && index >= (root.page - 1) * root.perPage && index < root.page * root.perPage
                width: root.itemWidth
                height: root.height - 8
                radius: 8
                bottomRadius: false
                text: modelData
                selected: current
                fontSize: 14
                textFontWeight: current ? Font.Medium : Font.Normal
                horizontalAlignment: root.closeIcon ? Text.AlignLeft : Text.AlignHCenter
                textMarginRight: root.closeIcon ? 32 : 12
                bgColor: GColor.bGray4; bgColorHover: GColor.bGray4; bgColorDisable: GColor.bGray4
                bgColorPress: GColor.bGray1; bgColorSelected: GColor.bGray1
                txtColor: GColor.gray7; txtColorHover: GColor.brandColor10; txtColorPress: GColor.brandColor10
                txtColorSelected: GColor.brandColor10; txtColorDisable: GColor.gray5
                bordColor: GColor.gray3; bordColorHover: GColor.gray3; bordColorPress: GColor.gray3
                bordColorSelected: GColor.gray3; bordColorDisable: GColor.gray3
                bordWidth: 1; bordWidthHover: 1; bordWidthPress: 1; bordWidthSelected: 1; bordWidthDisable: 1
                Item {
                    visible: root.closeIcon
                    width: 36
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
                            var i = index, name = modelData
                            root.sigItemClosed(i, name)
                            if (root.closeType === 0)
                                root.closeItem(i)
                        }
                    }
                }
                onHoveringChanged: {
                    root.hoverIndex = index
                    root.hoverStatus = hovering
                }
                onClicked: {
                    if (current)
                        nameMenu.open()
                    root.currentIndex = index
                }
                C.Popup {
                    id: nameMenu
                    y: parent.height
                    modal: true
                    padding: 8
                    // Modal without a dimmer: one would be made at every opening, with a context kept
                    // as long as the popup.
                    dim: false
                    background: Rectangle { color: "white"; border.color: GColor.gray5; radius: 4 }
                    Text {
                        textFormat: Text.PlainText
                        text: "[" + modelData + "]"
                        font.pixelSize: 14
                        color: GColor.gray8
                    }
                }
            }
        }
    }

    Row {
        visible: root.pageCount > 1
        anchors.right: parent.right
        y: 8
        width: 52
        height: 40
        spacing: 12
        GButtonIcon {
            objectName: "previousPage"
            width: 20; height: 40; minWidth: 20
            iconW: 16; iconH: 16; iconBordMargin: 0
            bgColor: GColor.gray1; bgColorHover: GColor.grayB1; bgColorPress: GColor.grayB3
            bordColor: GColor.bGray7; bordWidth: 1
            iconSource: "qrc:/Resource/left_page.png"
            enabled: root.page > 1
            onClicked: root.showPage(root.page - 1)
        }
        GButtonIcon {
            objectName: "nextPage"
            width: 20; height: 40; minWidth: 20
            iconW: 16; iconH: 16; iconBordMargin: 0
            bgColor: GColor.gray1; bgColorHover: GColor.grayB1; bgColorPress: GColor.grayB3
            bordColor: GColor.bGray7; bordWidth: 1
            iconSource: "qrc:/Resource/right_page.png"
            enabled: root.page < root.pageCount
            onClicked: root.showPage(root.page + 1)
        }
    }
    Rectangle { visible: root.pageCount > 1; x: root.width - 64; y: 8; width: 1; height: 40; color: GColor.bGray8 }
    Rectangle { visible: root.pageCount > 1; x: root.width - 66; y: 8; width: 1; height: 40; color: GColor.bGray8 }
}
