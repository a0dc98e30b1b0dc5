import QtQuick 2.14
import QtTest 1.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

TestCase {
    name: "Inputs"
    width: 800
    height: 480
    visible: true
    when: windowShown

    Component { id: lineEdit; GLineEdit {} }
    Component { id: button; GButton { text: "b" } }
    Component { id: multi; GCheckBoxMulti {} }
    Component { id: label; GLabel {} }
    Component { id: checkBox; GCheckBox { text: "c"; tristate: true } }
    Component {
        id: comboBox
        GComboBox {
            width: 120
            maxHeight: 120
            model: ["一", "二", "三", "四", "五", "六", "七", "八", "一个很长很长的选项名称", "十"]
        }
    }

    function child(item, name) {
        for (var i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === name)
                return item.children[i]
        return null
    }

    // The list's entries are made when it first opens, and the list opens as it did when they
    // were made with the box: as tall as they allow, as wide as the longest, scrolled to the
    // chosen entry; a second opening keeps them.
    function test_combo_list_made_when_first_opened() {
        var box = createTemporaryObject(comboBox, this, { currentIndex: 8 })
        var list = box.popup.contentItem
        compare(list.count, 0)
        box.popup.open()
        tryCompare(box.popup, "opened", true)
        compare(list.count, 10)
        compare(box.popup.height, 120)
        verify(box.popup.width > box.width, "as wide as its longest entry: " + box.popup.width)
        verify(list.contentY > 0, "scrolled to the chosen entry")
        var shown = list.itemAtIndex(8)
        verify(shown !== null)
        verify(shown.y + shown.height > list.contentY && shown.y < list.contentY + list.height, "entry 8 in view")
        box.popup.close()
        tryCompare(box.popup, "visible", false)
        box.popup.open()
        tryCompare(box.popup, "opened", true)
        compare(list.count, 10)
        box.popup.close()
    }

    // What each edit type lets through, as the operator types it.
    function test_edit_types_data() {
        return [
            { tag: "0 anything", type: 0, text: "a b-1.5", ok: true },
            { tag: "1 integer", type: 1, text: "-12", ok: true },
            { tag: "1 refuses decimal", type: 1, text: "1.5", ok: false },
            { tag: "2 refuses minus", type: 2, text: "-3", ok: false },
            { tag: "3 three decimals", type: 3, text: "-1.125", ok: true },
            { tag: "3 refuses four", type: 3, text: "1.1234", ok: false },
            { tag: "4 byte", type: 4, text: "255", ok: true },
            { tag: "4 above", type: 4, text: "256", ok: false },
            { tag: "5 word", type: 5, text: "65535", ok: true },
            { tag: "6 signed word", type: 6, text: "-65535", ok: true },
            { tag: "7 refuses fourth decimal", type: 7, text: "1.0001", ok: false },
            { tag: "7 refuses above top", type: 7, text: "10000000", ok: false },
            { tag: "7 top", type: 7, text: "9999999.999", ok: true },
            { tag: "8 int32", type: 8, text: "-2147483648", ok: true },
            { tag: "9 refuses negative", type: 9, text: "-1", ok: false },
            { tag: "10 identifier", type: 10, text: "_a1", ok: true },
            { tag: "10 refuses leading digit", type: 10, text: "1a", ok: false },
            { tag: "11 refuses negative", type: 11, text: "-1", ok: false },
            { tag: "unknown type is any text", type: 42, text: "x", ok: true }
        ]
    }
    function test_edit_types(data) {
        var f = createTemporaryObject(lineEdit, this, { editType: data.type, maximumLength: 30 })
        f.text = data.text
        compare(f.acceptableInput, data.ok)
    }

    // A number field opens the digit keyboard, any other the full one; a page's own choice wins.
    function test_keyboard_follows_edit_type_data() {
        var out = []
        var digits = [1, 2, 3, 4, 5, 6, 7, 8, 9, 11]
        for (var t = 0; t <= 12; ++t)
            out.push({ tag: "type " + t, type: t, hints: digits.indexOf(t) >= 0 ? TPV.TP.KbDigits : TPV.TP.KbFull })
        out.push({ tag: "unknown type", type: 42, hints: TPV.TP.KbFull })
        return out
    }
    function test_keyboard_follows_edit_type(data) {
        var f = createTemporaryObject(lineEdit, this, { editType: data.type })
        compare(f.keyboardHints, data.hints)
        f.editType = data.hints === TPV.TP.KbDigits ? 10 : 7   // the type changes: so does the keyboard
        compare(f.keyboardHints, data.hints === TPV.TP.KbDigits ? TPV.TP.KbFull : TPV.TP.KbDigits)
        var chosen = createTemporaryObject(lineEdit, this, { editType: data.type, keyboardHints: TPV.TP.KbUppercase })
        compare(chosen.keyboardHints, TPV.TP.KbUppercase)
    }

    function test_explicit_validator_wins() {
        var f = createTemporaryObject(lineEdit, this, { editType: 4 })
        f.validator = Qt.createQmlObject("import TPTemplates 1.0; GIntValidator { bottom: 0; top: 9 }", f)
        f.text = "200"
        verify(!f.acceptableInput)
    }

    function test_defaults() {
        var f = createTemporaryObject(lineEdit, this)
        compare(f.maximumLength, 11)
        compare(f.keyboardHints, TPV.TP.KbFull)
        compare(f.keyboardSelectAll, true)
        compare(f.height, 32)
        compare(f.leftPadding, 8)
        f.text = "123456789012345"
        compare(f.text.length, 11)
        var withIcon = createTemporaryObject(lineEdit, this, { iconSource: "qrc:/Resource/file.png" })
        compare(withIcon.leftPadding, 4 + 20 + 8)
    }

    // The pendant (a touch screen) never shows hover colours; the PC does.
    function test_button_hover_follows_platform() {
        var b = createTemporaryObject(button, this)
        waitForRendering(b)
        mouseMove(b, b.width / 2, b.height / 2)
        mouseMove(b, b.width / 2 + 1, b.height / 2)
        compare(b.hovering, !TPV.TP.isPendant)
        compare(b.color, TPV.TP.isPendant ? b.bgColor : b.bgColorHover)
        mousePress(b)
        compare(b.color, b.bgColorPress)
        mouseRelease(b)
        b.enabled = false
        compare(b.color, b.bgColorDisable)
        compare(b.hovering, false)
    }

    // Partly checked reads as a mark, not as an empty box.
    function test_check_box_states_data() {
        return [ { tag: "unchecked", state: Qt.Unchecked, enabled: true, color: GColor.gray1, border: 2, hook: false, bar: false },
                 { tag: "partly checked", state: Qt.PartiallyChecked, enabled: true, color: GColor.brandColor10, border: 0, hook: false, bar: true },
                 { tag: "checked", state: Qt.Checked, enabled: true, color: GColor.brandColor10, border: 0, hook: true, bar: false },
                 { tag: "partly checked, disabled", state: Qt.PartiallyChecked, enabled: false, color: GColor.brandColor4, border: 0, hook: false, bar: true } ]
    }
    function test_check_box_states(data) {
        var box = createTemporaryObject(checkBox, this, { checkState: data.state, enabled: data.enabled })
        waitForRendering(box)
        var indicator = box.indicator
        verify(Qt.colorEqual(indicator.color, data.color), String(indicator.color))
        compare(indicator.border.width, data.border)
        compare(child(indicator, "hook").visible, data.hook)
        compare(child(indicator, "partBar").visible, data.bar)
        if (data.bar) // a white bar on the filled box
            compare(child(indicator, "partBar").color, GColor.gray1)
    }

    function test_check_box_multi_init_data() {
        return [ { tag: "same length", init: [true, false, true], status: [true, false, true] },
                 { tag: "other length ignored", init: [true], status: [false, false, false] },
                 { tag: "non-booleans skipped", init: [true, "x", true], status: [true, false, true] } ]
    }
    function test_check_box_multi_init(data) {
        var m = createTemporaryObject(multi, this, { optionNameList: ["a", "b", "c"], initStatusList: data.init })
        compare(m.currentStatusList, data.status)
        verify(!m.setChecked(5, true))
        verify(!m.setChecked(1, "yes"))
        verify(!m.setChecked(1.5, true))
        verify(m.setChecked(1, true))
        compare(m.currentStatusList[1], true)
    }

    function test_label_sizes_data() {
        return [ { tag: "title 0", type: 0, px: 24 }, { tag: "title 2 (18.5 rounds to a whole pixel)", type: 2, px: 19 },
                 { tag: "auxiliary", type: 7, px: 12 }, { tag: "custom", type: 8, px: 30 } ]
    }
    function test_label_sizes(data) {
        var l = createTemporaryObject(label, this, { labelType: data.type, fontSize: 30 })
        compare(l.font.pixelSize, data.px)
    }
}
