import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV
import ".."

// The joint point file of the open project: import and export, and opening its points.
Rectangle {
    id: root
    objectName: "jointPointListPage"

    property string projectName: ""
    readonly property string selectName: "JP.pts"

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function refresh() {
        m_projectDetails.setCurSubIndex(2)
        projectName = m_projectDetails.getProjectName()
        toolBar.projectName = projectName
        var names = m_projectDetails.readContent()
        var rows = []
        for (var i = 0; names && i < names.length; ++i)
            rows.push({ "index": String(i + 1), "name": String(names[i]), "details": qtr("查看") })
        tableModel.rows = rows
    }
    function onShown() {
        if (!visible)
            return
        projectName = m_projectDetails.getProjectName()
        if (projectName !== "")
            refresh()
    }
    function openFile(row, how) {
        if (row < 0 || row >= tableModel.rowCount)
            return
        list.selectRow = row
        var name = m_projectDetails.jointPointFileName()
        record((how === 0 ? "单击 全局关节点位文件列表->查看数据" : "双击 全局关节点位文件列表->查看数据") + name)
        m_projectDetails.openJPosView(name)
    }

    width: parent && parent.width > 0 ? parent.width : 615
    height: parent && parent.height > 0 ? parent.height : 365
    color: "white"
    onVisibleChanged: onShown()
    Component.onCompleted: onShown()

    ProjectDetailsToolBar {
        id: toolBar
        objectName: "jointPointFileToolBar"
        width: parent.width
        selectName: root.selectName
        newBtnVisiable: false
        operateBtnVisible: false
        refreshBtnVisible: false
        importFileDlgNameFilters: ["*.pts"]
        onImportBtnClicked: {
            if (path === "")
                return
            m_projectDetails.setCurSubIndex(2)
            m_projectDetails.doImport(path)
            root.refresh()
        }
        onExportBtnClicked: {
            m_projectDetails.setCurSubIndex(2)
            m_projectDetails.doExport(m_projectDetails.jointPointFileName(), folder)
        }
    }

    GListView {
        id: list
        objectName: "jointPointFileList"
        x: 16
        y: toolBar.height + 8
        width: parent.width - 32
        height: parent.height - y - 8
        select: true
        headerModel: TPV.GHeaderModel {
            TPV.GHeaderElement { name: root.qtr("序号"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("点文件"); width: 375; role: "Text"; stretch: 1 }
            TPV.GHeaderElement { name: root.qtr("详情"); width: 160; role: "Check" }
        }
        listModel: TableModel {
            id: tableModel
            TableModelColumn { display: "index" }
            TableModelColumn { display: "name" }
            TableModelColumn { display: "details" }
        }
        onClicked: {
            list.selectRow = row
            if (column === 2)
                root.openFile(row, 0)
        }
        onDoubleClicked: if (column !== 2) root.openFile(row, 1)
    }
}
