import QtQuick 2.14
import TPTemplates 2.14 as T
import TPTemplates 1.0 as TPV
import TPControls 1.0
import "ColumnLayout.js" as Columns
import "qrc:/Qml/Platform.js" as Platform

// Table with its own header, cells chosen per column, and one mouse area over the body for
// hover, press, selection and clicks.
Item {
    id: root

    property var headerModel: null
    property var tableModel: null
    property Component delegate: GTableDelegate {}
    property int scrollType: TPV.TP.USE_SCROLL
    readonly property alias scrollBar: bar
    property bool select: false
    property real headerHeight: 40
    property real itemHeight: 40
    property int fontPx: 16
    property int hAlignment: Text.AlignLeft
    property bool firstColumnFixed: false
    property real fcfMoveDistance: 0.6 * width
    property real leftPadding: 8
    property real rightPadding: 8
    property real topPadding: 0
    property real bottomPadding: 0
    readonly property real position: maxContentY > 0 ? body.contentY / maxContentY : 0
    readonly property int visualStartItemIndex: Math.floor(body.contentY / itemHeight)
    readonly property int visualEndItemIndex: Math.ceil((body.contentY + body.height) / itemHeight) - 1
    property int hoverRow: -1
    property int pressRow: -1
    property int selectRow: -1

    // Internal state.
    property int headerRevision: 0
    readonly property var columnWidths: {
        headerRevision
        return headerModel ? Columns.widths(headerModel, width, 120) : []
    }
    readonly property int lastColumn: columnWidths.length - 1
    readonly property real contentHeightValue: rowCount * itemHeight
    readonly property int rowCount: tableModel ? Math.max(0, body.rows) : 0
    readonly property real maxContentY: Math.max(0, contentHeightValue - body.height)
    property var hoverCell: null
    property var focusedCell: null
    property real horizontalOffset: 0

    signal clicked(int row, int column)
    signal doubleClicked(int row, int column)

    function columnAtX(x) { return Columns.columnAt(columnWidths, x) }

    function jumpToRow(row) {
        if (rowCount <= 0)
            return
        row = Math.max(0, Math.min(rowCount - 1, row))
        var offset = row * itemHeight
        if (scrollType === TPV.TP.USE_SCROLL)
            bar.position = maxContentY > 0 ? Math.min(1, offset / maxContentY) : 0
        else
            body.contentY = Math.min(offset, maxContentY)
        if (select)
            selectRow = row
    }
    function jumpToPosition(position) {
        position = Math.max(0, Math.min(1, position))
        if (scrollType === TPV.TP.USE_SCROLL)
            bar.position = position
        else
            body.contentY = position * maxContentY
    }
    function forceUpdate() {
        ++headerRevision
        body.forceLayout()
    }
    // Writes an edited text back, converted to the type the cell held.
    function writeCell(cellModel, text) {
        var old = cellModel.display
        var value = Columns.convert(text, old)
        if (value === undefined || value === old)
            return
        cellModel.display = value
    }
    function cellAt(x, y) {
        var p = body.contentItem.mapFromItem(pointer, x, y)
        var item = body.contentItem.childAt(p.x, p.y)
        return (item && item.basicName === "BasicTableDelegate") ? item : null
    }
    function track(x, y) {
        var cell = cellAt(x, y)
        if (cell !== hoverCell && hoverCell)
            hoverCell.clearStatus()
        hoverCell = cell
        if (!cell) {
            hoverRow = -1
            pressRow = -1
            return
        }
        hoverRow = cell.row
        cell.hover = true
    }
    function resetPointer() {
        if (hoverCell)
            hoverCell.clearStatus()
        hoverCell = null
        hoverRow = -1
        pressRow = -1
    }
    function resetPaging() {
        horizontalOffset = 0
    }

    clip: true

    Connections {
        target: root.headerModel
        ignoreUnknownSignals: true
        function onHeaderElementSizeChanged() { root.resetPaging(); root.forceUpdate() }
        function onCountChanged() { root.forceUpdate() }
    }
    Binding {
        target: root.delegate
        property: "columnType"
        value: root.headerModel ? (root.headerRevision, root.headerModel.columnRoles()) : []
        when: root.delegate && root.delegate.columnType !== undefined
    }

    Row {
        id: header
        objectName: "header"
        x: -root.horizontalOffset
        height: root.headerHeight
        Repeater {
            model: root.headerModel ? root.headerModel.count : 0
            delegate: Rectangle {
                readonly property var element: root.headerModel.get(index)
                width: root.columnWidths[index] || 0
                visible: element && element.visible
                height: root.headerHeight
                color: GColor.bGray4
                Text {
                    textFormat: Text.PlainText
                    x: root.leftPadding
                    width: parent.width - root.leftPadding - root.rightPadding
                    height: parent.height
                    text: parent.element ? parent.element.name : ""
                    font.pixelSize: root.fontPx
                    font.weight: Font.Medium
                    color: GColor.gray8
                    horizontalAlignment: root.hAlignment
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    lineHeight: 0.7
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: index < root.lastColumn
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: GColor.gray1
                }
            }
        }
    }

    TableView {
        id: body
        objectName: "body"
        readonly property var owner: root
        x: -root.horizontalOffset
        y: root.headerHeight
        width: root.width + root.horizontalOffset
        height: root.height - root.headerHeight - (pageBar.visible ? pageBar.height : 0)
        interactive: false
        clip: true
        model: root.tableModel
        delegate: root.delegate
        columnWidthProvider: function (column) {
            return root.headerModel ? (root.columnWidths[column] || 0) : 120
        }
        rowHeightProvider: function (row) { return root.itemHeight }
        onContentHeightChanged: if (root.scrollType === TPV.TP.USE_SCROLL) root.applyScroll()
    }

    function applyScroll() {
        if (focusedCell) {
            focusedCell.focus = false
            focusedCell = null
        }
        body.contentY = maxContentY > 0 ? maxContentY * bar.position : 0
    }

    MouseArea {
        id: pointer
        objectName: "bodyMouseArea"
        property bool handleWheel: root.scrollType === TPV.TP.USE_SCROLL
        x: 0
        y: body.y
        width: root.width - (bar.visible ? 24 : 0)
        height: body.height
        hoverEnabled: !Platform.pendant
        property point pressPoint
        onPositionChanged: root.track(mouse.x, mouse.y)
        onExited: root.resetPointer()
        onPressed: {
            pressPoint = Qt.point(mouse.x, mouse.y)
            root.track(mouse.x, mouse.y)
            root.pressRow = root.hoverRow
            if (root.hoverCell)
                root.hoverCell.press = true
        }
        onReleased: {
            root.pressRow = -1
            if (root.hoverCell)
                root.hoverCell.press = false
        }
        onClicked: {
            if (mouse.x !== pressPoint.x || mouse.y !== pressPoint.y)
                root.track(mouse.x, mouse.y)
            var cell = root.hoverCell
            var row = cell ? cell.row : -1
            var column = cell ? cell.column : -1
            if (root.select && row >= 0)
                root.selectRow = row
            if (cell) {
                cell.forceActiveFocus()
                if (root.scrollType === TPV.TP.USE_SCROLL)
                    root.focusedCell = cell
                var p = cell.mapFromItem(pointer, mouse.x, mouse.y)
                cell.click(p.x, p.y)
            }
            if (row >= 0 && column >= 0)
                root.clicked(row, column)
        }
        onDoubleClicked: {
            var cell = root.cellAt(mouse.x, mouse.y)
            if (!cell || cell.row < 0 || cell.column < 0)
                return
            var p = cell.mapFromItem(pointer, mouse.x, mouse.y)
            cell.doubleClick(p.x, p.y)
            root.doubleClicked(cell.row, cell.column)
        }
        onWheel: {
            if (root.scrollType !== TPV.TP.USE_SCROLL)
                return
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
        y: body.y
        height: body.height
        visible: root.scrollType === TPV.TP.USE_SCROLL && root.contentHeightValue > body.height
        contentSize: root.contentHeightValue
        wheelSize: 3 * root.itemHeight
        onPositionChanged: root.applyScroll()
    }

    Item {
        id: pageBar
        objectName: "pageBar"
        visible: root.scrollType === TPV.TP.USE_FLIP && root.contentHeightValue > root.height - root.headerHeight
        width: root.width
        height: root.itemHeight
        anchors.bottom: parent.bottom
        Rectangle { width: parent.width; height: 1; color: GColor.grayB4 }
        Row {
            y: 1
            GButton2 {
                objectName: "pageUp"
                width: root.width / 2
                height: pageBar.height - 1
                bgRadius: 0
                bgColors: [GColor.gray1, GColor.grayB3, GColor.grayB1, GColor.gray1, GColor.gray1]
                iconColors: [GColor.bGray7, GColor.grayB7, GColor.grayB7, GColor.grayB7, GColor.grayB7]
                icon.source: "qrc:/Resource/flipUp.svg"
                display: T.AbstractButton.IconOnly
                enabled: root.position !== 0
                onClicked: body.contentY = Math.max(0, body.contentY - body.height)
            }
            Rectangle { width: 1; height: pageBar.height - 1; color: GColor.grayB4 }
            GButton2 {
                objectName: "pageDown"
                width: root.width / 2 - 1
                height: pageBar.height - 1
                bgRadius: 0
                bgColors: [GColor.gray1, GColor.grayB3, GColor.grayB1, GColor.gray1, GColor.gray1]
                iconColors: [GColor.bGray7, GColor.grayB7, GColor.grayB7, GColor.grayB7, GColor.grayB7]
                icon.source: "qrc:/Resource/flipDown.svg"
                display: T.AbstractButton.IconOnly
                enabled: root.position !== 1
                onClicked: body.contentY = Math.min(root.maxContentY, body.contentY + body.height)
            }
        }
    }

    // Fixed first column with horizontal paging of the rest.
    Rectangle {
        id: fixedColumn
        objectName: "fixedColumn"
        visible: root.firstColumnFixed && root.horizontalOffset > 0
        width: root.columnWidths.length > 0 ? root.columnWidths[0] : 0
        height: root.headerHeight + body.height
        color: GColor.gray1
        clip: true
        z: 5
        Rectangle {
            width: parent.width
            height: root.headerHeight
            color: GColor.bGray4
            Text {
                textFormat: Text.PlainText
                x: root.leftPadding
                width: parent.width - root.leftPadding - root.rightPadding
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: root.hAlignment
                elide: Text.ElideRight
                text: root.headerModel && root.headerModel.count > 0 ? root.headerModel.get(0).name : ""
                font.pixelSize: root.fontPx
                font.weight: Font.Medium
            }
        }
        // The rows scroll in a window of their own as tall as the body, never over the
        // column's header above nor over the page bar below; only the rows in sight exist.
        ListView {
            objectName: "fixedRows"
            y: root.headerHeight
            width: parent.width
            height: body.height
            clip: true
            interactive: false
            model: root.firstColumnFixed ? root.rowCount : 0
            contentY: body.contentY
            delegate: Rectangle {
                width: fixedColumn.width
                height: root.itemHeight
                color: index % 2 === 1 ? GColor.bGray3 : GColor.gray1
                Text {
                    textFormat: Text.PlainText
                    x: root.leftPadding
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: root.fontPx
                    text: {
                        var m = root.tableModel
                        if (!m || !m.index || index >= body.rows)
                            return ""
                        var v = m.data(m.index(index, 0), "display")
                        return v === undefined || v === null ? "" : v
                    }
                }
            }
        }
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: GColor.gray5 }
    }
    // The paging buttons side by side at the header's right end, over no column's title.
    GSecondaryButton {
        id: pageLeftButton
        objectName: "pageLeft"
        visible: root.firstColumnFixed
        z: 6
        x: root.width - 2 * width
        width: 24
        height: root.headerHeight
        padding: 0
        icon.source: "qrc:/Resource/leftFlip.png"
        display: T.AbstractButton.IconOnly
        enabled: root.horizontalOffset > 0
        onClicked: root.horizontalOffset = Math.max(0, root.horizontalOffset - root.fcfMoveDistance)
    }
    GSecondaryButton {
        objectName: "pageRight"
        visible: root.firstColumnFixed
        z: 6
        anchors.right: parent.right
        width: 24
        height: root.headerHeight
        padding: 0
        icon.source: "qrc:/Resource/rightFlip.png"
        display: T.AbstractButton.IconOnly
        readonly property real remaining: Columns.sum(root.columnWidths) - root.width - root.horizontalOffset
        enabled: remaining > 0
        onClicked: root.horizontalOffset += Math.min(root.fcfMoveDistance, remaining)
    }

    Rectangle { // frame
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: GColor.bGray5
        z: 7
    }
}
