import QtQuick 2.14
import QtTest 1.14
import TPControls 1.0

TestCase {
    id: test
    name: "Dialogs"
    width: 1022
    height: 530
    visible: true
    when: windowShown

    Item { id: winRect; objectName: "winRect"; anchors.fill: parent }
    Item { id: page; width: 300; height: 200 } // a page that creates the dialogs

    Component { id: messageBox; GMessageBox {} }
    Component { id: editDialog; GSimpleEditDialog {} }
    Component { id: fileDialog; GFileDialog {} }
    SignalSpy { id: closedSpy; signalName: "closed" }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    function shownButtons(box) {
        var names = ["okButton", "cancelButton", "deleteButton", "firstButton", "secondButton", "thirdButton"]
        var shown = []
        for (var i = 0; i < names.length; ++i) {
            var b = findNamed(box, names[i])
            var visibleNow = b && b.visible && (b.parent.visible === undefined || b.parent.visible)
            if (visibleNow)
                shown.push(names[i])
        }
        return shown.join(",")
    }

    function test_message_box_attaches_to_winRect() {
        var box = createTemporaryObject(messageBox, page)
        compare(box.parent, winRect)
        compare(box.width, winRect.width)
        compare(box.visible, false)
        box.openWith("T", "c1", "c2", box.level_Warning, box.type_Ok)
        compare(box.visible, true)
        verify(box.activeFocus)
    }

    function test_message_box_buttons_data() {
        return [
            { tag: "ok", type: 0, buttons: "okButton,cancelButton" },
            { tag: "delete", type: 1, buttons: "cancelButton,deleteButton" },
            { tag: "only ok", type: 2, buttons: "okButton" },
            { tag: "none", type: 3, buttons: "" },
            { tag: "three", type: 4, buttons: "firstButton,secondButton,thirdButton" },
            { tag: "unknown type", type: 9, buttons: "okButton,cancelButton" }
        ]
    }
    function test_message_box_buttons(data) {
        var box = createTemporaryObject(messageBox, page)
        // A box opened for deleting first shows only its own buttons afterwards.
        box.openWith("T", "c", "", 0, box.type_Delete)
        box.close()
        box.openWith("T", "c", "", 0, data.type)
        compare(shownButtons(box), data.buttons)
    }

    function test_message_box_levels_data() {
        return [ { tag: "info", level: 0, picture: "msgbox_info" }, { tag: "success", level: 1, picture: "msgbox_success" },
                 { tag: "warning", level: 2, picture: "msgbox_warning" }, { tag: "caution", level: 3, picture: "msgbox_caution" },
                 { tag: "failure", level: 4, picture: "msgbox_failure" }, { tag: "other", level: 9, picture: "msgbox_info" } ]
    }
    function test_message_box_levels(data) {
        var box = createTemporaryObject(messageBox, page)
        box.openWith("T", "c", "", data.level, 2)
        var found = false
        var stack = [box]
        while (stack.length) {
            var it = stack.pop()
            if (it.source !== undefined && String(it.source).indexOf("msgbox_") >= 0) {
                compare(String(it.source), "qrc:/Resource/" + data.picture + ".png")
                compare(it.status, Image.Ready)
                found = true
            }
            for (var i = 0; i < it.children.length; ++i)
                stack.push(it.children[i])
        }
        verify(found)
    }

    function test_message_box_closes_then_reports_data() {
        return [ { tag: "ok", type: 0, button: "okButton", id: 1 }, { tag: "cancel", type: 0, button: "cancelButton", id: 2 },
                 { tag: "delete", type: 1, button: "deleteButton", id: 3 }, { tag: "third", type: 4, button: "thirdButton", id: 6 } ]
    }
    function test_message_box_closes_then_reports(data) {
        var box = createTemporaryObject(messageBox, page)
        closedSpy.target = box
        closedSpy.clear()
        box.openWith("T", "c", "", 0, data.type)
        var button = findNamed(box, data.button)
        waitForRendering(box)
        mouseClick(button)
        compare(closedSpy.count, 1)
        compare(closedSpy.signalArguments[0][0], data.id)
        compare(box.visible, false)
    }

    function test_edit_dialog_attaches_and_reports() {
        var dialog = createTemporaryObject(editDialog, page)
        compare(dialog.parent, winRect)
        compare(dialog.x, (winRect.width - 480) / 2)
        closedSpy.target = dialog
        closedSpy.clear()
        dialog.openWith("Name", "Label", "abc_1", 10, "desc")
        compare(dialog.textField.text, "abc_1")
        compare(dialog.textField.maximumLength, 26)
        var ok = findNamed(dialog.textField.parent, "okButton")
        verify(ok.enabled)
        waitForRendering(ok)
        mouseClick(ok)
        compare(closedSpy.count, 1)
        compare(closedSpy.signalArguments[0][0], dialog.btnType_Ok)
        compare(closedSpy.signalArguments[0][1], "abc_1")
    }

    // The keyboard writes the field's text property when the operator confirms a value; the
    // next opening still shows, and reports, the value it was opened with.
    function test_edit_dialog_reopened_after_typing_shows_its_value() {
        var dialog = createTemporaryObject(editDialog, page)
        closedSpy.target = dialog
        closedSpy.clear()
        dialog.openWith("Name", "Label", "abc_1", 10, "")
        dialog.textField.text = "typed_2"   // as the keyboard's write-back does
        compare(dialog.editText, "typed_2")
        dialog.finish(dialog.btnType_Ok)
        compare(closedSpy.signalArguments[0][1], "typed_2")
        dialog.openWith("Name", "Label", "other_3", 10, "")
        compare(dialog.textField.text, "other_3")
        var ok = findNamed(dialog.textField.parent, "okButton")
        waitForRendering(ok)
        mouseClick(ok)
        compare(closedSpy.count, 2)
        compare(closedSpy.signalArguments[1][1], "other_3")
    }

    // A value the field refuses is never confirmed.
    function test_edit_dialog_ok_needs_acceptable_text_data() {
        return [ { tag: "identifier starting with a digit", type: 10, value: "1abc", ok: false },
                 { tag: "empty identifier", type: 10, value: "", ok: false },
                 { tag: "byte", type: 4, value: "200", ok: true },
                 { tag: "empty byte", type: 4, value: "", ok: false },
                 { tag: "any text", type: 0, value: "", ok: true } ]
    }
    function test_edit_dialog_ok_needs_acceptable_text(data) {
        var dialog = createTemporaryObject(editDialog, page)
        dialog.openWith("T", "L", data.value, data.type, "")
        compare(findNamed(dialog.textField.parent, "okButton").enabled, data.ok)
    }

    function test_file_dialog_paths_of_special_names_data() {
        return [ { tag: "hash", name: "a#b" }, { tag: "percent and question mark", name: "100% ?x" },
                 { tag: "Chinese with a space", name: "焊接 项目" }, { tag: "encoded-looking", name: "x%41y" } ]
    }
    // Names as the operator gave them, read back through the real file-system model.
    function test_file_dialog_paths_of_special_names(data) {
        verify(TestSandbox.length > 0)
        var dialog = createTemporaryObject(fileDialog, page)
        dialog.rootPath = TestSandbox
        var drive = TestSandbox + "/drive-" + data.tag.replace(/ /g, "-")
        verify(dialog.createNewFolder(drive))
        dialog.rootPath = drive
        verify(dialog.createNewFolder(drive + "/" + data.name))
        dialog.open()
        verify(dialog.model)
        var root = dialog.getRootIndex()
        tryVerify(function() { return dialog.model.rowCount(root) === 1 }, 10000)
        var index = dialog.model.index(0, 0, root)
        compare(dialog.model.data(index), data.name)
        dialog.resolveIndex(index)
        compare(dialog.fileFolderPath, drive + "/" + data.name + "/")
        // A new folder made from there lands inside the chosen folder.
        verify(dialog.createNewFolder(dialog.createFolder + "sub"))
        tryVerify(function() { return dialog.model.rowCount(index) === 1 || (dialog.model.fetchMore(index), false) }, 10000)
        compare(dialog.model.data(dialog.model.index(0, 0, index)), "sub")
        dialog.close()
    }

    SignalSpy { id: finishedSpy; signalName: "finished" }
    function test_folder_dialog_ok_without_a_row_takes_the_shown_folder_data() {
        return [ { tag: "empty stick", files: [], type: 1, folder: "/" },
                 { tag: "stick with files", files: ["a.pts", "b.prj"], type: 1, folder: "/" },
                 { tag: "file chooser still needs a file", files: ["a.pts"], type: 0, folder: "" } ]
    }
    // 确定 with no row chosen exports to the root of the stick the dialog shows.
    function test_folder_dialog_ok_without_a_row_takes_the_shown_folder(data) {
        verify(TestSandbox.length > 0)
        var drive = TestSandbox + "/stick-" + data.tag.replace(/ /g, "-")
        var dialog = createTemporaryObject(fileDialog, page)
        dialog.rootPath = TestSandbox
        verify(dialog.createNewFolder(drive))
        dialog.rootPath = drive
        for (var i = 0; i < data.files.length; ++i)
            verify(dialog.createNewFolder(drive + "/" + data.files[i] + ".d"))
        dialog.dialogType = data.type
        finishedSpy.target = dialog
        finishedSpy.clear()
        dialog.open()
        var ok = findNamed(dialog, "okButton")
        verify(ok)
        waitForRendering(ok)
        mouseClick(ok)
        compare(finishedSpy.count, 1)
        compare(finishedSpy.signalArguments[0][0], 0)
        compare(dialog.fileFolderPath, data.folder === "" ? "" : drive + data.folder)
    }
}
