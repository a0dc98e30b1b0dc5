import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2

// The IN or OUT labels of one I/O group and width.
Item {
    id: root
    property int direction: 0           // 0 IN, 1 OUT
    property alias ioType: group.currentIndex
    property alias dataType: width_.currentIndex
    readonly property int labelType: direction + 2 * dataType
    property alias table: table
    signal edited(int row, int column, string text)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function rebuild() {
        var start = m_labelEditor.getIoStartIndex(ioType, dataType)
        if (start < 0)
            return
        table.fill(m_labelEditor.getInitIoItems(labelType, ioType, dataType),
                   m_labelEditor.getIoItems(labelType, ioType, dataType), start)
    }
    function modify(row, column, text) {
        return column === 1 ? m_labelEditor.modifyIoItemLabel(labelType, ioType, dataType, text, row)
                            : m_labelEditor.modifyIoItemDescription(labelType, ioType, dataType, text, row)
    }

    onVisibleChanged: if (visible) rebuild()
    onIoTypeChanged: rebuild()
    onDataTypeChanged: rebuild()

    Row {
        id: bar
        spacing: 12
        height: 44
        QQC2.ComboBox {
            id: group
            objectName: "ioGroup"
            width: 200
            font.pixelSize: 15
            model: [root.qtr("标准I/O"), root.qtr("从站现场总线I/O"), root.qtr("主站现场总线I/O"), root.qtr("内存I/O")]
        }
        QQC2.ComboBox {
            id: width_
            objectName: "ioWidth"
            width: 110
            font.pixelSize: 15
            model: ["Bit", "Byte", "Word"]
        }
    }
    LabelDataList {
        id: table
        onEdited: root.edited(row, column, text)
        anchors { top: bar.bottom; topMargin: 6; left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}
