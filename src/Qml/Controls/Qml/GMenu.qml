import QtQuick 2.14
import TPTemplates 2.14 as T
import TPControls 1.0

// Paged side menu: a title row that goes back, items below and page buttons when needed.
Rectangle {
    id: root

    property string title
    property var menuList: []
    property int currentIndex: 0
    property var enableList: []
    property real itemHeight: 36
    property int page: 0

    readonly property real titleHeight: 40
    readonly property int fitCount: {
        var room = height - titleHeight
        var n = Math.floor(room / itemHeight)
        return (room - n * itemHeight >= 40) ? n + 1 : n
    }
    readonly property int perPage: fitCount > menuList.length ? menuList.length : Math.max(1, fitCount - 1)
    readonly property int pageCount: perPage > 0 ? Math.ceil(menuList.length / perPage) : 0

    signal exited()

    onPageCountChanged: page = 0
    onMenuListChanged: if (page >= pageCount) page = 0

    width: 152
    height: 444
    color: GColor.bGray4

    GButtonIcon {
        id: titleRow
        y: 1
        width: parent.width
        height: root.titleHeight
        style: styleText
        radius: 0
        iconSource: ":/../../resource/left_arrow.png"
        iconW: 20
        iconH: 20
        iconBordMargin: 8
        fontSize: 16
        text: root.title
        onClicked: root.exited()
    }
    Image {
        anchors.right: parent.right
        y: titleRow.y + titleRow.height
        height: 8
        visible: root.currentIndex === 0 && root.enableList[0] !== false && root.page === 0
        source: "qrc:/Resource/bottom_right.png"
    }
    Column {
        y: titleRow.y + titleRow.height
        Repeater {
            model: root.menuList
            delegate: GButtonMenu {
                visible: index >= root.page * root.perPage && index < (root.page + 1) * root.perPage
                width: root.width
                height: root.itemHeight
                fontSize: 14
                horizontalAlignment: Text.AlignLeft
                text: modelData
                enabled: root.enableList[index] !== false
                selected: index === root.currentIndex
                topRightRadius: index === root.currentIndex + 1
                bottomRightRadius: index === root.currentIndex - 1
                onClicked: root.currentIndex = index
            }
        }
    }
    Item {
        visible: root.pageCount > 1
        width: parent.width
        height: 32
        anchors.bottom: parent.bottom
        Rectangle { width: parent.width; height: 1; color: GColor.bGray5 }
        Row {
            y: 1
            GButton2 {
                objectName: "pageUp"
                width: root.width / 2
                height: 31
                bgRadius: 0
                bgColors: [GColor.bGray3, GColor.bGray4, GColor.bGray2, GColor.bGray3, GColor.bGray3]
                iconColors: [GColor.bGray6, GColor.bGray9, GColor.bGray9, GColor.bGray9, GColor.bGray9]
                icon.source: "qrc:/Resource/flipUp.svg"
                display: T.AbstractButton.IconOnly
                enabled: root.page > 0
                onClicked: root.page = root.page - 1
            }
            Rectangle { width: 1; height: 31; color: GColor.bGray5 }
            GButton2 {
                objectName: "pageDown"
                width: root.width / 2 - 1
                height: 31
                bgRadius: 0
                bgColors: [GColor.bGray3, GColor.bGray4, GColor.bGray2, GColor.bGray3, GColor.bGray3]
                iconColors: [GColor.bGray6, GColor.bGray9, GColor.bGray9, GColor.bGray9, GColor.bGray9]
                icon.source: "qrc:/Resource/flipDown.svg"
                display: T.AbstractButton.IconOnly
                enabled: root.page < root.pageCount - 1
                onClicked: root.page = root.page + 1
            }
        }
    }
}
