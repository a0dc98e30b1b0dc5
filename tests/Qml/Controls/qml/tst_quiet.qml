import QtQuick 2.14
import QtTest 1.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Controls as the pages declare them log nothing: no binding loop, no script error.
TestCase {
    name: "Quiet"
    width: 1022
    height: 530
    visible: true
    when: windowShown

    Component { id: combo; GComboBox { model: ["手动", "自动", "一个很长很长的选项名称"]; currentIndex: 1 } }
    Component { id: combo2; GComboBox2 { model: ["a", "b"]; imageModel: ["qrc:/Resource/checked.png", "qrc:/Resource/checked.png"] } }
    Component { id: archExt; GTabBarArchExt { width: 580; titleList: ["程序", "点位", "变量"]; currentIndex: 1 } }
    Component { id: arch; GTabBarArch { titleList: ["a", "b", "c"]; visibleList: [true, true, true] } }
    Component { id: check; GCheckBox { text: "部分"; tristate: true; checkState: Qt.PartiallyChecked } }
    Component {
        id: headers
        TPV.GHeaderModel {
            TPV.GHeaderElement { name: "名称"; role: "Text"; width: 200 }
            TPV.GHeaderElement { name: "值"; role: "TextField"; width: 200; stretch: 1 }
        }
    }
    Component {
        id: rows
        TableModel {
            TableModelColumn { display: "a" }
            TableModelColumn { display: "b" }
            rows: [ { a: "p0", b: "1" }, { a: "p1", b: "2" } ]
        }
    }
    Component { id: table; GTableView { width: 300; height: 200; firstColumnFixed: true; headerModel: headers.createObject(this); tableModel: rows.createObject(this) } }
    Component { id: list; GListView { width: 400; height: 200; select: true; headerModel: headers.createObject(this); listModel: rows.createObject(this) } }

    function test_created_without_warnings_data() {
        return [ { tag: "GComboBox", component: combo }, { tag: "GComboBox2", component: combo2 },
                 { tag: "GTabBarArchExt with titles and index", component: archExt },
                 { tag: "GTabBarArch", component: arch }, { tag: "partly checked GCheckBox", component: check },
                 { tag: "GTableView with a fixed first column", component: table }, { tag: "GListView", component: list } ]
    }
    function test_created_without_warnings(data) {
        var mark = Warnings.mark()
        var item = createTemporaryObject(data.component, this)
        verify(item)
        waitForRendering(item)
        if (item.popup) { // the list's width is worked out from its entries
            item.popup.open()
            tryCompare(item.popup, "opened", true, 5000)
            item.popup.close()
        }
        compare(Warnings.since(mark), [])
    }
}
