import QtQuick 2.14
import "../Key"

// Letters: 800 x 248, margins 14 / 8 / 14 / 24, rows 48 high and 8 apart, keys 8 apart.
Item {
    width: 800
    height: 248

    Column {
        x: 14
        y: 8
        spacing: 8
        Row {
            spacing: 8
            Key { text: "q"; key: 113 }
            Key { text: "w"; key: 119 }
            Key { text: "e"; key: 101 }
            Key { text: "r"; key: 114 }
            Key { text: "t"; key: 116 }
            Key { text: "y"; key: 121 }
            Key { text: "u"; key: 117 }
            Key { text: "i"; key: 105 }
            Key { text: "o"; key: 111 }
            Key { text: "p"; key: 112 }
        }
        Row {
            x: 39
            spacing: 8
            Key { text: "a"; key: 97 }
            Key { text: "s"; key: 115 }
            Key { text: "d"; key: 100 }
            Key { text: "f"; key: 102 }
            Key { text: "g"; key: 103 }
            Key { text: "h"; key: 104 }
            Key { text: "j"; key: 106 }
            Key { text: "k"; key: 107 }
            Key { text: "l"; key: 108 }
        }
        Row {
            spacing: 8
            ShiftKey { width: 109 }
            Key { text: "z"; key: 122 }
            Key { text: "x"; key: 120 }
            Key { text: "c"; key: 99 }
            Key { text: "v"; key: 118 }
            Key { text: "b"; key: 98 }
            Key { text: "n"; key: 110 }
            Key { text: "m"; key: 109 }
            Key {
                width: 109
                key: Qt.Key_Clear
                text: "clear"
                imageSource: "qrc:/VirtualKeyboard/Resource/clear.png"
                functionKey: true
            }
        }
        Row {
            spacing: 8
            Key { width: 156; text: "123"; functionKey: true; fontPixelSize: 20 }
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
