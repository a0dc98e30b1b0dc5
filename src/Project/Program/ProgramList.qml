import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPSingleton 1.0
import TPTemplates 1.0 as TPV
import ".."
import "../Common"

// The programs of the open project: new, copy, paste, rename, delete, import, export, and
// opening one in the program editor.
Rectangle {
    id: root
    objectName: "programListPage"

    property string projectName: ""
    property string selectName: ""

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function tip(level, text) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.addGlobalTipPopup(0, level, qtr(text))
    }

    width: parent && parent.width > 0 ? parent.width : 615
    height: parent && parent.height > 0 ? parent.height : 365
    color: "white"

    function refresh() {
        projectName = m_projectDetails.getProjectName()
        toolBar.projectName = projectName
        var names = m_projectDetails.readContent()
        if (!names || names.length === 0)
            return   // an empty reply leaves the table as it was
        var rows = []
        for (var i = 0; i < names.length; ++i)
            rows.push({ "index": String(i + 1), "name": String(names[i]), "details": qtr("查看") })
        tableModel.rows = rows
        selectName = list.selectRow >= 0 ? m_projectDetails.programName(list.selectRow) : ""
    }
    function onShown() {
        if (!visible)
            return
        projectName = m_projectDetails.getProjectName()
        if (projectName === "")
            return
        toolBar.projectName = projectName
        m_projectDetails.setCurSubIndex(0)
        refresh()
    }
    function openProgram(row, how) {
        if (row < 0)
            return
        list.selectRow = row
        var name = m_projectDetails.programName(row)
        selectName = name
        if (name === "")
            return
        record((how === 0 ? "单击 程序文件列表->查看程序" : "双击 程序文件列表->查看程序") + name)
        Singleton.sigSwitchWindow(qtr("编程"), 0)
        m_projectDetails.sigOpenProgramEdit(projectName, name)
    }
    // Shared checks of the name dialogs; false reopens the dialog with the reason.
    function importFile(path) {
        m_projectDetails.doImport(path)
        root.refresh()
    }
    function nameAccepted(value, reopen) {
        var error = m_projectDetails.isProgramNameValid(value)
        if (error !== "") {
            reopen(value, error)
            return false
        }
        if (m_projectDetails.isProgramExisted(value)) {
            reopen(value, qtr("已存在同名文件！"))
            return false
        }
        return true
    }

    onVisibleChanged: onShown()
    Component.onCompleted: onShown()

    ProjectDetailsToolBar {
        id: toolBar
        objectName: "programToolBar"
        width: parent.width
        selectName: root.selectName
        importFileDlgNameFilters: ["*.pro"]
        onNewBtnClicked: newDialog.openWith(m_projectDetails.getDefaultName(), "")
        onCopyBtnClicked: {
            if (root.selectName === "")
                return
            m_projectDetails.doCopy(root.selectName)
            pasteBtnEnable = true
        }
        onPasteBtnClicked: pasteDialog.openWith(root.qtr("粘贴程序文件"), root.qtr("名称"),
                                                m_projectDetails.getDefaultName(m_projectDetails.getCopiedName() + "_"), 10, "")
        onRenameBtnClicked: {
            if (root.selectName !== "")
                renameDialog.openWith(root.qtr("重命名程序文件"), root.qtr("名称"),
                                      m_projectDetails.getNameWithoutExtension(root.selectName), 10, "")
        }
        onDelBtnClicked: {
            if (root.selectName !== "")
                deleteBox.openWith(root.qtr("提示"), root.qtr("确定删除") + root.selectName + root.qtr("程序文件？"), "",
                                   deleteBox.level_Warning, deleteBox.type_Delete)
        }
        onImportBtnClicked: {
            if (path === "")
                return
            if (m_projectDetails.isProgramExisted(replaceBox.fileOf(path))) {
                replaceBox.ask(path, false)
                return
            }
            root.importFile(path)
        }
        onExportBtnClicked: m_projectDetails.doExport(root.selectName, folder)   // says how it went
        onRefreshBtnClicked: root.refresh()
    }

    GListView {
        id: list
        objectName: "programList"
        x: 16
        y: toolBar.height + 8
        width: parent.width - 32
        height: parent.height - y - 8
        select: true
        headerModel: TPV.GHeaderModel {
            TPV.GHeaderElement { name: root.qtr("序号"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("程序"); width: 375; role: "Text"; stretch: 1 }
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
            root.selectName = m_projectDetails.programName(row)
            if (column === 2)
                root.openProgram(row, 0)
        }
        onDoubleClicked: if (column !== 2) root.openProgram(row, 1)
    }

    NewProgramDialog {
        id: newDialog
        objectName: "newProgramDialog"
        onClosed: {
            if (btnId !== 1) {
                if (btnId === 2)
                    root.record("点击 程序文件列表->新建->取消")
                return
            }
            root.record("点击 程序文件列表->新建->确定")
            if (!root.nameAccepted(value, function (v, why) { newDialog.openWith(v, why) }))
                return
            m_projectDetails.setNewProgramType(type)
            if (m_projectDetails.doNew(value))
                root.tip(1, "新建成功")
            root.refresh()
        }
    }
    GSimpleEditDialog {
        id: renameDialog
        objectName: "renameProgramDialog"
        maxLen: 26
        onClosed: {
            if (btnId !== btnType_Ok) {
                if (btnId === btnType_Cancel)
                    root.record("点击 程序文件列表->重命名->取消")
                return
            }
            root.record("点击 程序文件列表->重命名->确定")
            if (!root.nameAccepted(value, function (v, why) { renameDialog.openWith(renameDialog.title, root.qtr("名称"), v, 10, why) }))
                return
            m_projectDetails.doRename(root.selectName, value)
            root.refresh()
        }
    }
    GSimpleEditDialog {
        id: pasteDialog
        objectName: "pasteProgramDialog"
        maxLen: 26
        onClosed: {
            if (btnId !== btnType_Ok) {
                if (btnId === btnType_Cancel)
                    root.record("点击 程序文件列表->粘贴->取消")
                return
            }
            root.record("点击 程序文件列表->粘贴->确定")
            if (!root.nameAccepted(value, function (v, why) { pasteDialog.openWith(pasteDialog.title, root.qtr("名称"), v, 10, why) }))
                return
            m_projectDetails.doPaste(value)
            root.refresh()
        }
    }
    ImportReplaceBox {
        id: replaceBox
        objectName: "programImportReplaceBox"
        onConfirmed: {
            root.record("点击 程序文件列表->导入->替换")
            root.importFile(path)
        }
    }
    GMessageBox {
        id: deleteBox
        objectName: "deleteProgramBox"
        onClosed: {
            if (btnId !== delete_Btn) {
                root.record("点击 程序文件列表->删除->取消")
                return
            }
            root.record("点击 程序文件列表->删除->确定")
            if (root.selectName === "")
                return
            var name = root.selectName
            if (m_projectDetails.doDel(name) && typeof _editor !== "undefined" && _editor)
                _editor.sigProgramDel(name)
            root.refresh()
        }
    }
}
