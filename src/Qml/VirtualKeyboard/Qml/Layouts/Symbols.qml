import QtQuick 2.14
import "../Key"

// Symbols on two pages; the page switch key turns the page.
Item {
    id: layout

    property int page: 0
    readonly property var rows: [
        [["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"], ["~", "@", "!", "?", "{", "}", "^", "<", ">", "&"]],
        [["·", "+", "-", "*", "/", "%", "=", "_", ":", ";"], ["·", "\\", "|", "’", "\"", "$", "¢", "￥", "€", "£"]]
    ]
    readonly property var middleRow: ["(", ")", "#", "[", "]", ",", "."]

    width: 800
    height: 248

    Column {
        x: 14
        y: 8
        spacing: 8
        Repeater {
            model: 2
            delegate: Row {
                readonly property int rowIndex: index
                spacing: 8
                Repeater {
                    model: layout.rows[rowIndex][layout.page]
                    delegate: Key { text: modelData; key: modelData.charCodeAt(0) }
                }
            }
        }
        Row {
            spacing: 8
            Key {
                objectName: "pageSwitch"
                width: 109
                text: layout.page === 0 ? "+\\\u00a5" : "123"
                key: Qt.Key_Mode_switch
                customKey: true
                fontPixelSize: 20
                onClicked: layout.page = (layout.page + 1) % 2
            }
            Repeater {
                model: layout.middleRow
                delegate: Key { text: modelData; key: modelData.charCodeAt(0) }
            }
            Key {
                width: 109
                key: Qt.Key_Backspace
                text: TR.qtr("删除")
                imageSource: "qrc:/VirtualKeyboard/Resource/clear.png"
                functionKey: true
            }
        }
        Row {
            spacing: 8
            Key { width: 156; text: "abc"; functionKey: true; fontPixelSize: 20 }
            Key { width: 444; text: " "; key: Qt.Key_Space; customKey: true }
            Key {
                width: 156
                text: TR.qtr("确认")
                key: Qt.Key_Enter
                functionKey: true
                enterKey: true
                fontPixelSize: 20
            }
        }
    }
}
