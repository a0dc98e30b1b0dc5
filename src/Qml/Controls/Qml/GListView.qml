import QtQuick 2.14
import TPControls 1.0
import "View/ColumnLayout.js" as Columns
import "qrc:/Qml/Platform.js" as Platform

// List table: a header of texts, white rows, a scroll bar, one mouse area for the pointer.
Item {
    id: root

    property var headerModel: null
    property var listModel: null
    property Component delegate: GListDelegate {}
    readonly property alias scrollBar: bar
    property bool select: false
    property real headerHeight: 40
    property real itemHeight: 40
    property int fontPx: 16
    property int hAlignment: Text.AlignLeft
    property real leftPadding: 16
    property real rightPadding: 16
    property real topPadding: 10
    property real bottomPadding: 10
    property int hoverRow: -1
    property int pressRow: -1
    property int selectRow: -1

    property int headerRevision: 0
    readonly property var columnWidths: {
        headerRevision
        return headerModel ? Columns.widths(headerModel, width, 120) : []
    }
    readonly property int lastColumn: columnWidths.length - 1
    readonly property real contentHeightValue: Math.max(0, body.rows) * itemHeight
    readonly property real maxContentY: Math.max(0, contentHeightValue - body.height)
    property var hoverCell: null

    signal clicked(int row, int column)
    signal doubleClicked(int row, int column)

    function columnAtX(x) { return Columns.columnAt(columnWidths, x) }
    function jumpToRow(row) {
        if (body.rows <= 0)
            return
        row = Math.max(0, Math.min(body.rows - 1, row))
        bar.position = maxContentY > 0 ? Math.min(1, row * itemHeight / maxContentY) : 0
        if (select)
            selectRow = row
    }
    function cellAt(x, y) {
        var p = body.contentItem.mapFromItem(pointer, x, y)
        var item = body.contentItem.childAt(p.x, p.y)
        return (item && item.basicName === "BasicListDelegate") ? item : null
    }
    function track(x, y) {
        var cell = cellAt(x, y)
        if (cell !== hoverCell && hoverCell)
            hoverCell.clearStatus()
        hoverCell = cell
        hoverRow = cell ? cell.row : -1
        if (cell)
            cell.hover = true
        else
            pressRow = -1
    }

    clip: true

    Connections {
        target: root.headerModel
        ignoreUnknownSignals: true
        function onHeaderElementSizeChanged() { ++root.headerRevision; body.forceLayout() }
        function onCountChanged() { ++root.headerRevision }
    }
    Binding {
        target: root.delegate
        property: "columnType"
        value: root.headerModel ? (root.headerRevision, root.headerModel.columnRoles()) : []
        when: root.delegate && root.delegate.columnType !== undefined
    }

    Rectangle {
        width: root.width
        height: root.headerHeight
        radius: 4
        color: GColor.bGray4
        Row {
            Repeater {
                model: root.headerModel ? root.headerModel.count : 0
                delegate: Text {
                    textFormat: Text.PlainText
                    readonly property var element: root.headerModel.get(index)
                    visible: element && element.visible
                    width: root.columnWidths[index] || 0
                    height: root.headerHeight
                    leftPadding: root.leftPadding
                    rightPadding: root.rightPadding
                    text: element ? element.name : ""
                    font.pixelSize: root.fontPx
                    font.weight: Font.Medium
                    color: GColor.gray8
                    horizontalAlignment: root.hAlignment
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }

    Item {
        id: rows
        y: root.headerHeight
        width: root.width
        height: root.height - root.headerHeight
        clip: true
        // Row backgrounds with their bottom lines, only for the rows in sight: one more than
        // fit, moved along as the body scrolls, so that no item is made per model row.
        readonly property int firstShown: Math.max(0, Math.floor(body.contentY / root.itemHeight))
        Repeater {
            model: Math.max(0, Math.min(body.rows, Math.ceil(rows.height / root.itemHeight) + 1))
            delegate: Rectangle {
                readonly property int row: rows.firstShown + index
                objectName: "rowBackground"
                visible: row < body.rows
                y: row * root.itemHeight - body.contentY
                width: rows.width
                height: root.itemHeight
                color: (root.select && row === root.selectRow) ? GColor.b3
                     : row === root.pressRow ? GColor.b3
                     : row === root.hoverRow ? GColor.grayB2 : "white"
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: GColor.bGray4 }
            }
        }
        TableView {
            id: body
            objectName: "body"
            readonly property var owner: root
            anchors.fill: parent
            interactive: false
            model: root.listModel
            delegate: root.delegate
            columnWidthProvider: function (column) { return root.headerModel ? (root.columnWidths[column] || 0) : 120 }
            rowHeightProvider: function (row) { return root.itemHeight }
            onContentHeightChanged: contentY = root.maxContentY > 0 ? root.maxContentY * bar.position : 0
        }
    }

    MouseArea {
        id: pointer
        objectName: "bodyMouseArea"
        property bool handleWheel: true
        y: rows.y
        width: root.width - (bar.visible ? 24 : 0)
        height: rows.height
        hoverEnabled: !Platform.pendant
        onPositionChanged: root.track(mouse.x, mouse.y)
        onExited: { if (root.hoverCell) root.hoverCell.clearStatus(); root.hoverCell = null; root.hoverRow = -1; root.pressRow = -1 }
        onPressed: { root.track(mouse.x, mouse.y); root.pressRow = root.hoverRow; if (root.hoverCell) root.hoverCell.press = true }
        onReleased: { root.pressRow = -1; if (root.hoverCell) root.hoverCell.press = false }
        onClicked: {
            root.track(mouse.x, mouse.y)
            var cell = root.hoverCell
            if (!cell)
                return
            if (root.select && cell.row >= 0)
                root.selectRow = cell.row
            cell.forceActiveFocus()
            var p = cell.mapFromItem(pointer, mouse.x, mouse.y)
            cell.click(p.x, p.y)
            if (cell.row >= 0 && cell.column >= 0)
                root.clicked(cell.row, cell.column)
        }
        onDoubleClicked: {
            var cell = root.cellAt(mouse.x, mouse.y)
            if (cell && cell.row >= 0 && cell.column >= 0)
                root.doubleClicked(cell.row, cell.column)
        }
        onWheel: {
            if (wheel.angleDelta.y > 0)
                bar.wheelDecrease()
            else if (wheel.angleDelta.y < 0)
                bar.wheelIncrease()
        }
    }

    GScrollBar {
        id: bar
        objectName: "scrollBar"
        orientation: Qt.Vertical
        anchors.right: parent.right
        y: rows.y
        height: rows.height
        visible: root.contentHeightValue > rows.height
        contentSize: root.contentHeightValue
        wheelSize: 3 * root.itemHeight
        onPositionChanged: body.contentY = root.maxContentY > 0 ? root.maxContentY * position : 0
    }
}
