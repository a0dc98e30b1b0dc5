import QtQuick 2.14
import QtTest 1.14
import TPControls 1.0

TestCase {
    id: test
    name: "Registration"
    width: 1022
    height: 530
    visible: true
    when: windowShown

    Item { id: winRect; anchors.fill: parent }

    function test_every_type_data() {
        var names = ["GButton2", "GMainButton", "GSecondaryButton", "GGeneralButton", "GDangerButton",
            "GTextButton", "GTextButton2", "GCloseButton", "GButton", "GButtonRadius", "GButtonIcon",
            "GLineEdit", "GTextField", "GSwitch", "GTextSwitch", "GComboBox", "GComboBox2", "GRadioButton",
            "GRadio", "GRadioStatus", "GFiche", "GMenu", "GTabBar", "GSlider", "GTabBarArchExt",
            "GTabBarArch", "GProgressBar", "GCheckBox", "GCheckBoxMulti", "GMessageBox", "GLabel",
            "GTabBarBox", "GTabBarBoxIcon", "GScrollBar", "GScrollView", "GSimpleEditDialog",
            "GRoundRectangle", "GWaiting", "GBasicTableDelegate", "GTableDelegate", "GTableView",
            "GBasicListDelegate", "GListDelegate", "GListView", "GSimpleDialog1", "GFileDialog"]
        return names.map(function (n) { return { tag: n } })
    }
    function test_every_type(data) {
        var obj = Qt.createQmlObject("import QtQuick 2.14; import TPControls 1.0; " + data.tag + " {}", winRect, data.tag)
        verify(obj !== null)
        obj.destroy()
    }

    // The cell files that the views load by relative name are not types of the module.
    function test_unregistered_files_data() {
        return [ { tag: "GTextDelegate" }, { tag: "GBasicDelegate" }, { tag: "GButtonMenu" },
                 { tag: "SimpleDialog1" }, { tag: "GTextFieldDelegate" } ]
    }
    function test_unregistered_files(data) {
        var failed = false
        try {
            Qt.createQmlObject("import QtQuick 2.14; import TPControls 1.0; " + data.tag + " {}", winRect)
        } catch (e) {
            failed = true
        }
        verify(failed, data.tag + " should not be importable")
    }
}
