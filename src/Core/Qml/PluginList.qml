import QtQuick 2.14
import QtQuick.Controls 2.14
import Qt.labs.qmlmodels 1.0
import QtQuick.Dialogs 1.3
import TPControls 1.0

// The plug-in manager: the plug-ins with name, version and description.
Rectangle {
    id: root
    objectName: "pluginListPage"

    property int pluginCount: 0

    signal sigGoBack()

    function refresh() {
        rows.clear()
        var lists = m_pluginList.getPluginList()
        if (!lists || lists.length !== 3 || lists[0].length !== lists[1].length || lists[0].length !== lists[2].length) {
            pluginCount = 0
            return
        }
        for (var i = 0; i < lists[0].length; ++i)
            rows.append({name: lists[0][i], version: lists[1][i], describe: lists[2][i]})
        pluginCount = lists[0].length
    }

    color: GColor.bGray1

    ListModel { id: rows }

    Rectangle {
        id: toolBar
        width: parent.width
        height: 48
        color: GColor.bGray5
        GButtonIcon {
            objectName: "pluginBack"
            anchors.verticalCenter: parent.verticalCenter
            width: 128
            iconW: 20
            iconH: 20
            fontSize: 15
            text: TR.qtr("插件管理")
            iconSource: ":/../../resource/left_arrow.png"
            bgColor: "transparent"
            onClicked: root.sigGoBack()
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            visible: root.pluginCount > 0
            GButtonIcon { width: 80; iconW: 20; iconH: 20; text: TR.qtr("安装"); iconSource: ":/../../resource/install.png" }
            GButtonIcon { width: 80; iconW: 20; iconH: 20; text: TR.qtr("升级"); iconSource: ":/../../resource/upgrade.png" }
            GButtonIcon { width: 80; iconW: 20; iconH: 20; text: TR.qtr("卸载"); iconSource: ":/../../resource/uninstall.png" }
        }
    }

    Item {
        id: listArea
        anchors.top: toolBar.bottom
        width: parent.width
        height: parent.height - toolBar.height
        onVisibleChanged: if (visible) root.refresh()
        Component.onCompleted: root.refresh()

        Item {
            x: 16
            y: 8
            width: parent.width - 32
            height: parent.height - 16
            visible: root.pluginCount > 0
            Rectangle {
                id: header
                width: parent.width
                height: 32
                color: GColor.bGray3
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Text { width: 240; text: qsTr("名称"); font.pixelSize: 14; font.weight: Font.Medium; color: GColor.gray8 }
                    Text { width: 160; text: qsTr("版本"); font.pixelSize: 14; font.weight: Font.Medium; color: GColor.gray8 }
                    Text { width: 366; text: qsTr("说明"); font.pixelSize: 14; font.weight: Font.Medium; color: GColor.gray8 }
                }
            }
            ListView {
                objectName: "pluginTable"
                anchors.top: header.bottom
                width: parent.width
                height: parent.height - header.height
                clip: true
                model: rows
                property bool handleWheel: true
                delegate: Rectangle {
                    width: ListView.view.width
                    height: 32
                    color: index % 2 ? GColor.bGray2 : GColor.bGray1
                    Row {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Text { textFormat: Text.PlainText; width: 240; text: name; font.pixelSize: 14; color: GColor.gray8 }
                        Text { textFormat: Text.PlainText; width: 160; text: version; font.pixelSize: 14; color: GColor.gray8 }
                        Text { textFormat: Text.PlainText; width: 366; text: describe; font.pixelSize: 14; color: GColor.gray7 }
                    }
                }
            }
        }
        Image {
            y: 87
            anchors.horizontalCenter: parent.horizontalCenter
            width: 140
            height: 112
            visible: root.pluginCount === 0
            source: "qrc:/resource/no_info.png"
        }
        Text {
            y: 207
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.pluginCount === 0
            text: TR.qtr("暂无插件")
            color: GColor.gray6
        }
    }
}
