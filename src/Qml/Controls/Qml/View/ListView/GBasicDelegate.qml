import QtQuick 2.14

// Base of the list cells; the list draws the rows, the cell only its content.
Item {
    id: cell

    readonly property string basicName: "BasicListDelegate"
    readonly property var list: TableView.view ? TableView.view.owner : null
    property int hAlignment: list ? list.hAlignment : Text.AlignLeft
    property int fontPx: list ? list.fontPx : 16
    property real leftPadding: list ? list.leftPadding : 16
    property real rightPadding: list ? (column === list.lastColumn ? 48 : list.rightPadding) : 16
    property real topPadding: list ? list.topPadding : 10
    property real bottomPadding: list ? list.bottomPadding : 10
    property int row: list ? Math.round(y / list.itemHeight) : -1
    property int column: list ? list.columnAtX(x + 1) : -1
    property int selectRow: list ? list.selectRow : -1
    property int hoverRow: list ? list.hoverRow : -1
    property int pressRow: list ? list.pressRow : -1
    property bool select: false
    property bool hover: false
    property bool press: false

    signal click(real x, real y)

    function clearStatus() {
        hover = false
        press = false
        select = false
    }

    implicitWidth: 120
    implicitHeight: 40
}
