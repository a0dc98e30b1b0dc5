import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV
import ".."

// A sub-page that lists the entries of one category of the open project and opens one on a
// click; the point, label and warning pages are built on it.
Rectangle {
    id: root

    property int category: 0
    property string nameHeader: ""
    property string recordPrefix: ""
    property string projectName: ""
    property string selectName: ""
    property alias toolBar: bar
    property alias list: view
    // The name a row shows for an entry's name (the controller's own names stay inside).
    property var displayName: function (name) { return name }

    signal opened(int row, string name)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function refresh() {
        m_projectDetails.setCurSubIndex(category)
        var names = m_projectDetails.readContent()
        var rows = []
        for (var i = 0; i < names.length; ++i)
            rows.push({ "index": String(i + 1), "name": String(root.displayName(String(names[i]))), "details": qtr("查看") })
        tableModel.rows = rows
        selectName = view.selectRow >= 0 && view.selectRow < rows.length ? rows[view.selectRow].name : ""
    }
    function onShown() {
        if (!visible)
            return
        projectName = m_projectDetails.getProjectName()
        bar.projectName = projectName
        if (projectName !== "")
            refresh()
    }

    width: parent && parent.width > 0 ? parent.width : 615
    height: parent && parent.height > 0 ? parent.height : 365
    color: "white"
    onVisibleChanged: onShown()
    Component.onCompleted: onShown()

    ProjectDetailsToolBar {
        id: bar
        width: parent.width
        selectName: root.selectName
        onRefreshBtnClicked: root.refresh()
    }

    GListView {
        id: view
        x: 16
        y: bar.height + 8
        width: parent.width - 32
        height: parent.height - y - 8
        select: true
        headerModel: TPV.GHeaderModel {
            TPV.GHeaderElement { name: root.qtr("序号"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.nameHeader; width: 375; role: "Text"; stretch: 1 }
            TPV.GHeaderElement { name: ""; width: 160; role: "Check" }
        }
        listModel: TableModel {
            id: tableModel
            TableModelColumn { display: "index" }
            TableModelColumn { display: "name" }
            TableModelColumn { display: "details" }
        }
        onClicked: {
            view.selectRow = row
            root.selectName = tableModel.rows[row] ? tableModel.rows[row].name : ""
            root.record(root.recordPrefix + row)
            root.opened(row, root.selectName)
        }
    }
}
