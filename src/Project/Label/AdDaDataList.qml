import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2

// The AD or DA labels of one field link.
Item {
    id: root
    property int labelType: 7           // 7 AD, 6 DA
    property alias addaType: link.currentIndex
    property alias table: table
    signal edited(int row, int column, string text)

    function rebuild() {
        table.fill(m_labelEditor.getInitAdDaItems(labelType, addaType),
                   m_labelEditor.getAdDaItems(labelType, addaType), m_labelEditor.getAdDaStartIndex(addaType))
    }
    function modify(row, column, text) {
        var ok = column === 1 ? m_labelEditor.modifyAdDaItemLable(labelType, addaType, text, row)
                              : m_labelEditor.modifyAdDaItemDescription(labelType, addaType, text, row)
        rebuild()   // read back what the collection holds
        return ok
    }

    onVisibleChanged: if (visible) rebuild()
    onAddaTypeChanged: rebuild()

    QQC2.ComboBox {
        id: link
        objectName: "addaLink"
        width: 160
        height: 44
        font.pixelSize: 15
        model: ["Corvane", "EtherCAT"]
    }
    LabelDataList {
        id: table
        onEdited: root.edited(row, column, text)
        anchors { top: link.bottom; topMargin: 6; left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}
