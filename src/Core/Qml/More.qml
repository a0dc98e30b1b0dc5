import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import "qrc:/Qml/uidef.js" as DEF

// The home page's "more" page: every entry of one area as a paged grid.
Rectangle {
    id: root
    objectName: "morePage"

    property var totalList: []
    property var itemW: Cfg.get("home", "itemW")
    property var itemH: Cfg.get("home", "itemH")

    signal goback()
    signal sigMenuSwitch(var name)

    function initData(title, list) {
        var shown = []
        for (var i = 0; i < list.length; ++i) {
            if (list[i].visibled !== false)
                shown.push(list[i])
        }
        totalList = shown
        titleButton.text = title
        grid.contentY = 0
    }

    color: "#E5E6EC"

    GButtonIcon {
        id: titleButton
        objectName: "moreTitle"
        width: 150
        height: 45
        radius: 0
        iconW: 20
        iconH: 20
        fontSize: 16
        iconSource: ":/../../resource/left_arrow.png"
        bgColor: "transparent"
        bgColorPress: GColor.bGray3
        onClicked: {
            _body.setBackPageIdx(0)
            root.goback()
        }
    }
    Rectangle {
        y: 45
        width: parent.width
        height: 1
        color: "#D9D9D9"
    }

    GridView {
        id: grid
        objectName: "moreGrid"
        x: 34
        y: 76
        width: parent.width - 34 - 46
        height: parent.height - 76 - 24
        cellWidth: root.itemW + 12
        cellHeight: root.itemH + 20
        interactive: false
        clip: true
        model: root.totalList
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            GButtonIcon {
                x: 12
                width: root.itemW
                height: root.itemH
                visible: modelData.visibled !== false
                isHorizontal: false
                iconSource: modelData.icon || ""
                text: modelData.title
                fontSize: 16
                bgColor: GColor.bGray1
                bgColorHover: GColor.bGray1
                bgColorPress: GColor.bGray1
                onClicked: root.sigMenuSwitch(modelData.title)
            }
        }
    }

    Column {
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: grid.verticalCenter
        width: 32
        spacing: 16
        visible: grid.contentHeight > grid.height
        GButtonIcon {
            objectName: "morePageUp"
            width: 32
            height: 96
            iconSource: ":/../../resource/editor/up.svg"
            iconBordMargin: 4
            onClicked: {
                _log.recordOperation(TR.qtr("点击 首页->更多->上一页"))
                if (grid.contentY - grid.height >= 0)
                    grid.contentY -= grid.height
                else
                    grid.contentY = 0
            }
        }
        GButtonIcon {
            objectName: "morePageDown"
            width: 32
            height: 96
            iconSource: ":/../../resource/editor/down.svg"
            iconBordMargin: 4
            onClicked: {
                _log.recordOperation(TR.qtr("点击 首页->更多->下一页"))
                if (!grid.atYEnd)
                    grid.contentY += grid.height
            }
        }
    }
}
