import QtQuick 2.14
import TPControls 1.0

// Base of the table cells: row colours and the state the table's one mouse area sets.
Item {
    id: cell

    readonly property string basicName: "BasicTableDelegate"
    readonly property var table: TableView.view ? TableView.view.owner : null
    property int hAlignment: table ? table.hAlignment : Text.AlignLeft
    property int fontPx: table ? table.fontPx : 16
    property real leftPadding: table ? table.leftPadding : 8
    property real rightPadding: table ? (table.scrollType === 1 && column === table.lastColumn ? 40 : table.rightPadding) : 8
    property real topPadding: table ? table.topPadding : 0
    property real bottomPadding: table ? table.bottomPadding : 0
    // Row and column follow where the table places the cell (cells are reused).
    property int row: table ? Math.round(y / table.itemHeight) : -1
    property int column: table ? table.columnAtX(x + 1) : -1
    property int selectRow: table ? table.selectRow : -1
    property int hoverRow: table ? table.hoverRow : -1
    property int pressRow: table ? table.pressRow : -1
    readonly property bool select: row >= 0 && row === selectRow
    property bool hover: false
    property bool press: false

    signal click(real x, real y)
    signal doubleClick(real x, real y)

    function clearStatus() {
        hover = false
        press = false
    }

    implicitWidth: 120
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        color: (cell.select || cell.row === cell.pressRow && cell.row >= 0) ? GColor.b3
             : (cell.row >= 0 && cell.row === cell.hoverRow) ? GColor.grayB2
             : cell.row % 2 === 1 ? GColor.bGray3 : GColor.gray1
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: (cell.select || cell.row === cell.pressRow && cell.row >= 0) ? GColor.b3
                 : (cell.row >= 0 && cell.row === cell.hoverRow) ? GColor.grayB2
                 : cell.row % 2 === 1 ? GColor.gray1 : GColor.bGray2
        }
    }
}
