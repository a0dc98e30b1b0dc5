import QtQuick 2.14
import QtTest 1.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV

TestCase {
    name: "Tables"
    width: 1022
    height: 530
    visible: true
    when: windowShown

    Component {
        id: headers
        TPV.GHeaderModel {
            TPV.GHeaderElement { name: "Name"; role: "Text"; width: 200 }
            TPV.GHeaderElement { name: "On"; role: "Switch"; width: 100 }
            TPV.GHeaderElement { name: "IO"; role: "IOStatus"; width: 100; stretch: 1 }
        }
    }
    Component {
        id: rows
        TableModel {
            TableModelColumn { display: "name" }
            TableModelColumn { display: "on" }
            TableModelColumn { display: "io"; edit: "switchable" }
        }
    }
    Component { id: table; GTableView { width: 600; height: 200 } }
    Component { id: list; GListView { width: 600; height: 400 } }
    Component {
        id: listHeaders
        TPV.GHeaderModel {
            TPV.GHeaderElement { name: "Name"; width: 300 }
            TPV.GHeaderElement { name: "Value"; width: 300 }
        }
    }
    Component {
        id: listRows
        TableModel {
            TableModelColumn { display: "name" }
            TableModelColumn { display: "value" }
        }
    }
    Component {
        id: editHeaders
        TPV.GHeaderModel { TPV.GHeaderElement { name: "Value"; role: "TextField"; width: 300 } }
    }
    Component {
        id: editRows
        TableModel { TableModelColumn { display: "v"; checkState: "kb" } }
    }

    function makeRows(n) {
        var list = []
        for (var i = 0; i < n; ++i)
            list.push({ name: "p" + i, on: i % 2 === 0, io: false, switchable: i !== 1 })
        return list
    }
    function make(n, extra) {
        var h = createTemporaryObject(headers, this)
        var m = createTemporaryObject(rows, this, { rows: makeRows(n) })
        var props = { headerModel: h, tableModel: m }
        for (var k in extra)
            props[k] = extra[k]
        var t = createTemporaryObject(table, this, props)
        waitForRendering(t)
        return t
    }
    function named(item, name) {
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var f = named(item.children[i], name)
            if (f)
                return f
        }
        return null
    }
    function cellAt(t, row, column) {
        var body = named(t, "body")
        var kids = body.contentItem.children
        for (var i = 0; i < kids.length; ++i)
            if (kids[i].row === row && kids[i].column === column && kids[i].visible)
                return kids[i]
        return null
    }

    function test_rows_that_fit_need_no_scrolling_data() {
        return [ { tag: "scroll bar", type: 1 }, { tag: "page buttons", type: 2 } ]
    }
    function test_rows_that_fit_need_no_scrolling(data) {
        var t = make(3, { scrollType: data.type })
        compare(named(t, "scrollBar").visible, false)
        compare(named(t, "pageBar").visible, false)
        compare(t.position, 0)
        var many = make(50, { scrollType: data.type })
        compare(named(many, "scrollBar").visible, data.type === 1)
        compare(named(many, "pageBar").visible, data.type === 2)
    }

    function test_jump_to_row_clamps_data() {
        return [ { tag: "negative", row: -5, start: 0 }, { tag: "beyond the last", row: 500, start: 46 },
                 { tag: "middle", row: 10, start: 10 } ]
    }
    function test_jump_to_row_clamps(data) {
        var t = make(50, { scrollType: 0, select: true })
        t.jumpToRow(data.row)
        // 160 px of body show four rows; the last row cannot scroll above the bottom.
        compare(t.visualStartItemIndex, data.start)
        compare(t.selectRow, Math.max(0, Math.min(49, data.row)))
    }

    function test_switch_cell_writes_back() {
        var t = make(3, {})
        var cell = cellAt(t, 0, 1)
        verify(cell)
        compare(t.tableModel.getRow(0).on, true)
        mouseClick(cell)
        compare(t.tableModel.getRow(0).on, false)
    }

    function test_io_cell_respects_edit() {
        var t = make(3, {})
        var locked = cellAt(t, 1, 2)
        var free = cellAt(t, 0, 2)
        verify(locked && free)
        verify(!locked.switchable)
        mouseDoubleClickSequence(locked)
        compare(t.tableModel.getRow(1).io, false)
        mouseDoubleClickSequence(free)
        compare(t.tableModel.getRow(0).io, true)
    }

    function test_stretch_never_negative() {
        var t = make(3, {})
        compare(t.columnWidths[2], 100 + (600 - 400))
        t.width = 100 // narrower than the fixed columns
        compare(t.columnWidths[2], 0)
        compare(t.columnWidths[0], 200)
    }

    function test_number_cells_never_store_nan_data() {
        return [ { tag: "number", old: 1.5, text: "2.25", stored: 2.25 },
                 { tag: "not a number", old: 1.5, text: "abc", stored: 1.5 },
                 { tag: "empty", old: 1.5, text: "", stored: 1.5 },
                 { tag: "bool", old: false, text: "true", stored: true },
                 { tag: "text", old: "a", text: "b", stored: "b" } ]
    }
    function test_number_cells_never_store_nan(data) {
        var t = make(1, {})
        var cellModel = { display: data.old }
        t.writeCell(cellModel, data.text)
        compare(cellModel.display, data.stored)
    }

    function test_text_cell_editor_uses_keyboard_parameters_data() {
        return [ { tag: "int 1..9 refuses 0", kb: { keyboardHints: 2, validator: { type: "Int", bottom: 1, top: 9 } },
                   text: "0", ok: false, hints: 2 },
                 { tag: "int 1..9 takes 5", kb: { keyboardHints: 2, validator: { type: "Int", bottom: 1, top: 9 } },
                   text: "5", ok: true, hints: 2 },
                 { tag: "double decimals", kb: { keyboardHints: 2, validator: { type: "Double", bottom: 0, top: 10, decimals: 1 } },
                   text: "1.25", ok: false, hints: 2 },
                 { tag: "no parameters", kb: null, text: "anything", ok: true, hints: 1 } ]
    }
    function test_text_cell_editor_uses_keyboard_parameters(data) {
        var h = createTemporaryObject(editHeaders, this)
        var m = createTemporaryObject(editRows, this, { rows: [ { v: 3, kb: data.kb } ] })
        var t = createTemporaryObject(table, this, { headerModel: h, tableModel: m })
        waitForRendering(t)
        var cell = cellAt(t, 0, 0)
        verify(cell)
        mouseClick(cell)
        var editor = named(cell, "cellEditor")
        verify(editor.visible)
        verify(editor.activeFocus)
        compare(editor.keyboardHints, data.hints)
        compare(editor.text, "3")
        editor.text = data.text
        compare(editor.acceptableInput, data.ok)
    }

    function test_text_cell_writes_number_back() {
        var h = createTemporaryObject(editHeaders, this)
        var m = createTemporaryObject(editRows, this, { rows: [ { v: 3, kb: null } ] })
        var t = createTemporaryObject(table, this, { headerModel: h, tableModel: m })
        waitForRendering(t)
        var cell = cellAt(t, 0, 0)
        mouseClick(cell)
        var editor = named(cell, "cellEditor")
        editor.text = "7.5"
        editor.focus = false
        compare(m.getRow(0).v, 7.5)
        mouseClick(cell)
        editor.text = "seven"
        editor.focus = false
        compare(m.getRow(0).v, 7.5) // no NaN, no made-up zero
    }

    function test_text_cell_keeps_value_the_validator_refuses_data() {
        var int19 = { keyboardHints: 2, validator: { type: "Int", bottom: 1, top: 9 } }
        var name = { keyboardHints: 1, validator: { type: "RegExp", regExp: "^[a-z]+$" } }
        return [ { tag: "int below the range", kb: int19, old: 3, text: "0", stored: 3 },
                 { tag: "int half typed", kb: int19, old: 3, text: "", stored: 3 },
                 { tag: "int in the range", kb: int19, old: 3, text: "5", stored: 5 },
                 { tag: "regexp refused", kb: name, old: "ab", text: "a1", stored: "ab" },
                 { tag: "regexp accepted", kb: name, old: "ab", text: "cd", stored: "cd" } ]
    }
    // The focus moving away (a tap elsewhere, the keyboard closed) never stores a refused text.
    function test_text_cell_keeps_value_the_validator_refuses(data) {
        var h = createTemporaryObject(editHeaders, this)
        var m = createTemporaryObject(editRows, this, { rows: [ { v: data.old, kb: data.kb } ] })
        var t = createTemporaryObject(table, this, { headerModel: h, tableModel: m })
        waitForRendering(t)
        var cell = cellAt(t, 0, 0)
        mouseClick(cell)
        var editor = named(cell, "cellEditor")
        verify(editor.activeFocus)
        editor.text = data.text
        editor.focus = false
        compare(m.getRow(0).v, data.stored)
        verify(!editor.visible)
    }

    function clippingAncestor(item) {
        for (var p = item.parent; p; p = p.parent)
            if (p.clip)
                return p
        return null
    }
    function test_fixed_first_column_stays_below_its_header_data() {
        return [ { tag: "scroll bar", type: 1 }, { tag: "page buttons", type: 2 } ]
    }
    // Scrolled rows of the fixed column show only where the body shows rows.
    function test_fixed_first_column_stays_below_its_header(data) {
        var t = make(50, { scrollType: data.type, firstColumnFixed: true, width: 250 })
        mouseClick(named(t, "pageRight"))
        var fixed = named(t, "fixedColumn")
        verify(fixed.visible)
        var body = named(t, "body")
        if (data.type === 1)
            t.jumpToRow(20)
        else
            mouseClick(named(t, "pageDown"))
        tryVerify(function() { return body.contentY > 0 }, 5000)
        waitForRendering(t)
        var top = t.headerHeight, bottom = t.headerHeight + body.height
        var rows = named(fixed, "fixedRows")
        verify(rows)
        var kids = rows.contentItem.children
        var seen = 0
        for (var i = 0; i < kids.length; ++i) {
            if (!kids[i].visible || kids[i].height === 0)
                continue
            var window = clippingAncestor(kids[i])
            var area = window.mapToItem(t, 0, 0, window.width, window.height)
            verify(area.y >= top - 0.5 && area.y + area.height <= bottom + 0.5,
                   "rows paint from " + area.y + " to " + (area.y + area.height))
            ++seen
        }
        verify(seen > 0)
        // The fixed column shows the rows the body shows, and ends where the body ends.
        var first = Math.floor(body.contentY / t.itemHeight)
        var cell = cellAt(t, first, 1)
        verify(cell)
        compare(fixed.height, bottom)
    }

    function itemsNamed(item, name, found) {
        if (item.objectName === name)
            found.push(item)
        for (var i = 0; i < item.children.length; ++i)
            itemsNamed(item.children[i], name, found)
        return found
    }
    function test_list_makes_items_only_for_rows_in_sight_data() {
        return [ { tag: "5,000 rows", rows: 5000, jump: 2500 }, { tag: "3 rows", rows: 3, jump: 2 } ]
    }
    function test_list_makes_items_only_for_rows_in_sight(data) {
        var rowsData = []
        for (var i = 0; i < data.rows; ++i)
            rowsData.push({ name: "n" + i, value: i })
        var l = createTemporaryObject(list, this, { headerModel: createTemporaryObject(listHeaders, this),
                                                    listModel: createTemporaryObject(listRows, this, { rows: rowsData }),
                                                    select: true })
        waitForRendering(l)
        var inSight = Math.ceil((l.height - l.headerHeight) / l.itemHeight) + 1
        verify(itemsNamed(l, "rowBackground", []).length <= Math.min(data.rows, inSight))
        l.jumpToRow(data.jump)
        waitForRendering(l)
        compare(l.selectRow, data.jump)
        // The selected row's background is where its cells are, and drawn selected.
        var body = named(l, "body")
        var shown = itemsNamed(l, "rowBackground", []).filter(function(b) { return b.visible && b.row === data.jump })
        compare(shown.length, 1)
        verify(Qt.colorEqual(shown[0].color, GColor.b3))
        var top = shown[0].mapToItem(l, 0, 0).y
        compare(top, l.headerHeight + data.jump * l.itemHeight - body.contentY)
        verify(top >= l.headerHeight - 0.5 && top + l.itemHeight <= l.height + 0.5)
    }
}
