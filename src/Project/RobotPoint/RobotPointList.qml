import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV
import ".."
import "../Common"

// The robot point files of the open project: new, copy, paste, rename, delete, import,
// export, and opening a file's points in the point tabs (at most 16 open at once).
Rectangle {
    id: root
    objectName: "robotPointListPage"

    property string projectName: ""
    property string selectName: ""
    readonly property int maxOpenFiles: 16
    readonly property alias list: list
    readonly property alias tableModel: tableModel

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    width: parent && parent.width > 0 ? parent.width : 615
    height: parent && parent.height > 0 ? parent.height : 365
    color: "white"

    function refresh() {
        m_projectDetails.setCurSubIndex(1)
        projectName = m_projectDetails.getProjectName()
        toolBar.projectName = projectName
        var names = m_projectDetails.readContent()
        var rows = []
        for (var i = 0; names && i < names.length; ++i)
            rows.push({ "index": String(i + 1), "name": String(names[i]), "details": qtr("查看") })
        tableModel.rows = rows
        if (list.selectRow >= rows.length)
            list.selectRow = -1
        selectName = list.selectRow >= 0 ? m_projectDetails.findRPFile(list.selectRow) : ""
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
        var name = m_projectDetails.findRPFile(row)
        selectName = name
        if (name === "")
            return
        record((how === 0 ? "单击 全局位置点位文件列表->查看数据" : "双击 全局位置点位文件列表->查看数据") + name)
        if (!m_projectDetails.isOpenedRPosView(name) && m_projectDetails.getRPosViewNumber() >= maxOpenFiles) {
            limitBox.open()
            return
        }
        m_projectDetails.openRPosView(name)
    }
    // Shared checks of the name dialogs; false reopens the dialog with the reason.
    function nameAccepted(value, reopen) {
        var error = m_projectDetails.isRPFileNameValid(value)
        if (error !== "") {
            reopen(value, error)
            return false
        }
        if (m_projectDetails.isRPFileExisted(value)) {
            reopen(value, qtr("已存在同名文件！"))
            return false
        }
        return true
    }

    function importFile(path) {
        m_projectDetails.doImport(path)
        root.refresh()
    }

    onVisibleChanged: onShown()
    Component.onCompleted: onShown()

    ProjectDetailsToolBar {
        id: toolBar
        objectName: "robotPointFileToolBar"
        width: parent.width
        selectName: root.selectName
        importFileDlgNameFilters: ["*.pts"]
        onNewBtnClicked: nameDialog.ask(0, root.qtr("新建全局位置点位文件"), m_projectDetails.getDefaultRPFileName())
        onCopyBtnClicked: {
            var name = m_projectDetails.findRPFile(list.selectRow)
            if (name === "")
                return
            m_projectDetails.doCopy(name)
            pasteBtnEnable = true
        }
        onPasteBtnClicked: nameDialog.ask(1, root.qtr("粘贴全局位置点位文件"),
                                          m_projectDetails.getDefaultRPFileName(m_projectDetails.getCopiedName() + "_"))
        onRenameBtnClicked: {
            if (root.selectName !== "")
                nameDialog.ask(2, root.qtr("重命名全局位置点位文件"), m_projectDetails.getNameWithoutExtension(root.selectName))
        }
        onDelBtnClicked: {
            if (root.selectName !== "")
                deleteBox.openWith(root.qtr("提示"), root.qtr("确定删除") + root.selectName + root.qtr("全局位置点位文件？"), "",
                                   deleteBox.level_Warning, deleteBox.type_Delete)
        }
        onImportBtnClicked: {
            if (path === "")
                return
            var file = replaceBox.fileOf(path)
            if (m_projectDetails.isRPFileExisted(file)) {
                replaceBox.ask(path, m_robotPointEditor.isModified(file))
                return
            }
            root.importFile(path)
        }
        onExportBtnClicked: {
            if (root.selectName !== "")
                m_projectDetails.doExport(root.selectName, folder)   // says how it went
        }
        onRefreshBtnClicked: root.refresh()
    }

    GListView {
        id: list
        objectName: "robotPointFileList"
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
            root.selectName = m_projectDetails.findRPFile(row)
            if (column === 2)
                root.openFile(row, 0)
        }
        onDoubleClicked: if (column !== 2) root.openFile(row, 1)
    }

    // One name dialog for new (0), paste (1) and rename (2).
    GSimpleEditDialog {
        id: nameDialog
        objectName: "robotPointFileNameDialog"
        property int action: 0
        readonly property var actionNames: ["新建", "粘贴", "重命名"]
        maxLen: 26
        function ask(what, title, proposal) {
            action = what
            openWith(title, root.qtr("名称"), proposal, 10, "")
        }
        onClosed: {
            var what = "点击 全局位置点位文件列表->" + actionNames[action]
            if (btnId !== btnType_Ok) {
                if (btnId === btnType_Cancel)
                    root.record(what + "->取消")
                return
            }
            root.record(what + "->确定")
            if (!root.nameAccepted(value, function (v, why) { nameDialog.openWith(nameDialog.title, root.qtr("名称"), v, 10, why) }))
                return
            if (action === 0)
                m_projectDetails.doNew(value)
            else if (action === 1)
                m_projectDetails.doPaste(value)
            else
                m_projectDetails.doRename(root.selectName, value)
            root.refresh()
        }
    }
    GMessageBox {
        id: deleteBox
        objectName: "deleteRobotPointFileBox"
        onClosed: {
            if (btnId !== delete_Btn) {
                root.record("点击 全局位置点位文件列表->删除->取消")
                return
            }
            root.record("点击 全局位置点位文件列表->删除->确定")
            if (root.selectName !== "")
                m_projectDetails.doDel(root.selectName)
            list.selectRow = -1
            root.refresh()
        }
    }
    ImportReplaceBox {
        id: replaceBox
        objectName: "robotPointImportReplaceBox"
        onConfirmed: {
            root.record("点击 全局位置点位文件列表->导入->替换")
            root.importFile(path)
        }
    }
    GMessageBox {
        id: limitBox
        objectName: "openLimitBox"
        title: root.qtr("提示")
        content1: root.qtr("打开的点位文件数量已达到上限!")
        content2: root.qtr("请关闭部分点位文件后，再执行打开")
        level: level_Warning
        type: type_OnlyOk
    }
}
