import QtQuick 2.14
import TPControls 1.0

// The eight accuracy figures of a calibration, four rows of two, each a title, the value
// (read only) and its unit.
Grid {
    id: root
    property var titles: []
    property var values: []
    rows: 4
    columns: 2
    rowSpacing: 12
    flow: Grid.LeftToRight

    Repeater {
        model: root.titles.length
        Row {
            objectName: "resultRow" + index
            readonly property string value: field.text
            spacing: 8
            Text {
                textFormat: Text.PlainText
                width: 150
                height: 32
                text: TR.qtr(root.titles[index])
                font.pixelSize: 14
                color: GColor.gray8
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignVCenter
            }
            GLineEdit {
                id: field
                width: 128
                height: 32
                enabled: false
                text: root.values.length > index ? root.values[index] : "0.000"
            }
            Text {
                height: 32
                text: "mm"
                font.pixelSize: 14
                color: GColor.gray8
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
