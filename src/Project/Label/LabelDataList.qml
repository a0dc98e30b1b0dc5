import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2

// One label table: the name (read-only), the label and the description of every entry.
// fill() lays the data rows over the names; an edited cell is reported, never kept here.
Rectangle {
    id: root
    property var rows: []               // [{name, label, des}]
    signal edited(int row, int column, string text)   // column 1 label, 2 description

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    // names: the view's entry names; data: [index, name, label, description]; start: the
    // absolute index of the first row.  A row past the end is appended, others outside skipped.
    function fill(names, data, start) {
        var out = []
        for (var i = 0; i < names.length; ++i)
            out.push({ name: names[i], label: "", des: "" })
        for (var k = 0; k < data.length; ++k) {
            var pos = data[k][0] - start
            if (pos < 0 || pos > out.length)
                continue
            if (pos === out.length)
                out.push({ name: data[k][1], label: "", des: "" })
            out[pos].label = data[k][2]
            out[pos].des = data[k][3]
        }
        rows = out
    }

    color: "white"
    border.color: "#d0d0d0"

    Row {
        id: header
        height: 36
        Repeater {
            model: [root.qtr("名称"), root.qtr("标签"), root.qtr("描述")]
            Rectangle {
                width: index === 0 ? root.width * 0.2 : index === 1 ? root.width * 0.3 : root.width * 0.5
                height: header.height
                color: "#eef1f6"
                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: modelData; font.pixelSize: 15; font.bold: true }
            }
        }
    }
    ListView {
        id: list
        objectName: "labelRows"
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: root.rows
        boundsBehavior: Flickable.StopAtBounds
        QQC2.ScrollBar.vertical: QQC2.ScrollBar { policy: QQC2.ScrollBar.AsNeeded }
        delegate: Row {
            id: rowItem
            readonly property int rowIndex: index
            readonly property var entry: modelData
            height: 38
            Rectangle {
                width: root.width * 0.2; height: parent.height
                color: index % 2 ? "#f8f8f8" : "white"
                Text { anchors.fill: parent; leftPadding: 10; verticalAlignment: Text.AlignVCenter
                       text: rowItem.entry.name; font.pixelSize: 15; elide: Text.ElideRight }
            }
            Repeater {
                model: 2
                QQC2.TextField {
                    readonly property int column: index + 1
                    readonly property string shown: column === 1 ? rowItem.entry.label : rowItem.entry.des
                    objectName: "cell_" + column
                    width: column === 1 ? root.width * 0.3 : root.width * 0.5
                    height: 38
                    font.pixelSize: 15
                    text: shown
                    selectByMouse: true
                    background: Rectangle { color: parent.activeFocus ? "#fff8e0" : "transparent"; border.color: "#e0e0e0" }
                    onEditingFinished: if (text !== shown) root.edited(rowItem.rowIndex, column, text)
                }
            }
        }
    }
}
