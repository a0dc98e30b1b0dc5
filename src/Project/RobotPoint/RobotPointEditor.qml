import QtQuick 2.14
import TPControls 1.0
import TPSingleton 1.0
import TPTemplates 1.0 as TPV
import ".."

// The points of one robot point file: the table, its tool bar, the edit panel and the
// move-to-point panel.  One page serves every tab: the tab page sets `pointFileName` and
// calls refreshView().  The points live in the controller library; a changed point
// rewrites its row, a new one inserts a row, only a refresh reads the whole file.
Rectangle {
    id: root
    objectName: "robotPointEditorPage"

    property string pointFileName: ""
    property bool isRefreshed: false
    property real targetScrollPosition: 0
    readonly property real curScrollPosition: table.position
    property bool showTW: false
    property bool newerController: false
    property int runMode: 0
    property bool pasteEnabled: false
    property bool pasteRemembered: false
    property int lastClickedRow: -1
    property int lastClickedColumn: -1
    // The shell's message bar (35 px collapsed) lies over the bottom of the body area.
    property int messageBarReserve: 36
    readonly property alias table: table
    readonly property var editor: typeof m_robotPointEditor !== "undefined" ? m_robotPointEditor : null
    // The rows live in the editor (a C++ model): a whole file is filled there in one step.
    readonly property QtObject tableModel: editor ? editor.pointTable : null
    readonly property int rowCount: tableModel ? tableModel.rowCount : 0
    readonly property alias toolBar: bar
    readonly property alias settingPanel: setting
    readonly property alias movePanel: movePanel

    signal sigOpenRobotPointsModifyView(string fileName)
    signal sigTWShowOrHideChange(bool state)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    // With a key (an operation of the page) the tip stands in for that operation's failure
    // said before; said() takes it away once the operation goes well.
    function tip(level, text, key) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.raiseTip(0, level, qtr(text), key || "")
    }
    function said(key) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.withdraw(key)
    }
    function waiting(text) { Singleton.sigWaiting(text === "" ? "" : qtr(text)) }
    function editorMode() {
        return typeof _editor !== "undefined" && _editor ? _editor.getRunMode() : 0
    }
    // A 19-value row of the proxy as a table row; the tool and work-object cells are given.
    function rowObject(v, tool, wobj) {
        return { "n": String(v[0]), "l": String(v[1]), "d": String(v[2]), "t": tool || "", "w": wobj || "",
                 "x": String(v[3]), "y": String(v[4]), "z": String(v[5]),
                 "a": String(v[6]), "b": String(v[7]), "c": String(v[8]),
                 "c1": String(v[9]), "c2": String(v[10]), "c3": String(v[11]), "c4": String(v[12]),
                 "e1": String(v[13]), "e2": String(v[14]), "e3": String(v[15]),
                 "e4": String(v[16]), "e5": String(v[17]), "e6": String(v[18]) }
    }
    function validRow(v) { return v && v.length > 0 && v.length === editor.getPointValuesNumber() }

    function refreshView(isAlwaysFromFile) {
        if (!editor)
            return
        editor.setSelectedPointFile(pointFileName)
        newerController = editor.rcVersionIsNewerThanV4R24C5()
        setting.sixAxis = editor.getRobotAxisNumber() > 4
        table.jumpToPosition(0)
        waiting("正在加载点位")
        editor.loadPointTable(pointFileName, isAlwaysFromFile)   // the whole file in one step, or none
        waiting("")
        table.selectRow = -1
        if (showTW)
            refreshToolWobj(false)
        table.jumpToPosition(targetScrollPosition)
        isRefreshed = true
    }
    // No file shown: the table empties and the panels close.
    function clear() {
        setting.close()
        movePanel.close()
        pointFileName = ""
        tableModel.clear()
        table.selectRow = -1
        lastClickedRow = -1
        isRefreshed = false
    }
    // Looks the file's points up in the project's programs; every row gets its cells.
    function refreshToolWobj(withWaiting) {
        if (withWaiting)
            waiting("正在刷新点位工具工件号")
        var map = editor.getPtsToolAndWobj(pointFileName)   // cells of this file only
        if (withWaiting)
            waiting("")
        var position = table.position
        tableModel.setToolCells(map ? map : {})
        table.jumpToPosition(position)
    }
    // The selected point's number; none selected tells the operator and gives -1.
    function selectedNumber() {
        editor.setSelectedPoint(table.selectRow)
        var number = editor.getSelectedPointIndex()
        if (number < 0)
            m_projectDetails.showNeedSelectRow()
        return number
    }
    // Inserts the point's row where the library keeps it (appended past the end).
    function insertPointRow(number) {
        var v = editor.getPoint(number)
        if (!validRow(v))
            return -1
        var row = editor.findPoint(number)
        if (row < 0 || row >= root.rowCount) {
            tableModel.appendRow(rowObject(v, "", ""))
            row = root.rowCount - 1
        } else {
            tableModel.insertRow(row, rowObject(v, "", ""))
        }
        table.jumpToRow(row)
        table.selectRow = row
        editor.setSelectedPoint(row)
        return row
    }
    function rewriteRow(row, v) {
        if (row < 0 || row >= root.rowCount || !validRow(v))
            return
        var old = tableModel.getRow(row)
        tableModel.setRow(row, rowObject(v, old ? old.t : "", old ? old.w : ""))
    }
    function clickRow(row, column) {
        record("单击 全局位置点位页面->点位数据表格->行号" + row)
        lastClickedRow = row
        lastClickedColumn = column
        table.selectRow = row
        editor.setSelectedPoint(row)
        var r = tableModel.getRow(row)
        if (!r || r.n === undefined)
            return
        movePanel.pointName = r.n
        var tool = -1, wobj = -1
        if (showTW && r.t !== "" && r.w !== "") {
            tool = parseInt(r.t.split(" ")[1], 10)
            wobj = parseInt(r.w.split(" ")[1], 10)
        }
        if (!(tool >= 0) || !(wobj >= 0)) {
            var current = editor.getCurSysToolAndWobjNo()
            tool = current && current.length > 1 ? current[0] : 0
            wobj = current && current.length > 1 ? current[1] : 0
        }
        movePanel.setToolAndWobj(tool, wobj)
    }
    function applyRunMode(mode) {
        runMode = mode
        var editing = mode === 0
        bar.replaceVisible = editing
        bar.addVisible = editing
        bar.editVisible = editing
        bar.moveVisible = mode !== 2
        if (mode === 2)
            movePanel.close()
        if (editing) {
            bar.operateVisible = true
            bar.copyEnabled = true
            bar.renameEnabled = true
            bar.deleteEnabled = true
            pasteEnabled = pasteRemembered
        } else if (newerController) {
            if (bar.copyEnabled)
                pasteRemembered = pasteEnabled
            bar.copyEnabled = false
            bar.renameEnabled = false
            bar.deleteEnabled = false
            pasteEnabled = false
        } else {
            bar.operateVisible = false
        }
        if (!editing)
            setting.close()
    }
    // As the table names the point: four digits ("P[0002]").
    function pointText(number) { return "P[" + ("000" + number).slice(-Math.max(4, String(number).length)) + "]" }

    color: "white"
    onVisibleChanged: {
        if (!visible) {
            setting.close()
            movePanel.close()
        }
    }
    Component.onCompleted: applyRunMode(editorMode())

    Connections {
        target: typeof _editor !== "undefined" ? _editor : null
        ignoreUnknownSignals: true
        function onSigRunModeChanged(mode) { root.applyRunMode(mode) }
    }
    Connections {
        target: root.editor
        ignoreUnknownSignals: true
        function onSigToolAndWobjIdChanged() {
            if (root.lastClickedRow >= 0 && root.lastClickedRow < root.rowCount)
                root.clickRow(root.lastClickedRow, root.lastClickedColumn)
        }
    }

    PointEditorToolBar {
        id: bar
        width: parent.width
        hasRows: root.rowCount > 0
        newerController: root.newerController
        pasteEnabled: root.pasteEnabled
        toolWobjShown: root.showTW
        onMoveClicked: {
            if (root.selectedNumber() >= 0)
                movePanel.open()
        }
        onReplaceClicked: {
            var n = root.selectedNumber()
            if (n >= 0)
                replaceBox.openWith(root.qtr("提示"), root.qtr("确认是否替换") + root.pointText(n) + root.qtr("？"), "",
                                    replaceBox.level_Info, replaceBox.type_Ok)
        }
        onAddClicked: {
            var n = editor.getAvailablePointNo()
            if (n < 0) {
                root.tip(2, "点位数量已达上限，无法新增点", "pointAdd/" + root.pointFileName)   // every number 0..9999 is taken
                return
            }
            if (editor.addPoint(n, "") < 0) {
                root.tip(3, "新增点失败", "pointAdd/" + root.pointFileName)
                return
            }
            root.said("pointAdd/" + root.pointFileName)
            root.insertPointRow(n)
        }
        onLocateClicked: locateDialog.openWith(root.qtr("定位P变量"), root.qtr("序号"), "", 2, "")
        onEditClicked: {
            var n = root.selectedNumber()
            if (n >= 0 && root.rowCount > 0)
                setting.openWith(editor.getSelectedPoint(), false, root.pointFileName)
        }
        onCopyClicked: {
            if (root.selectedNumber() < 0)
                return
            root.pasteEnabled = true
            root.pasteRemembered = true
            editor.copyPoint()
        }
        onPasteClicked: {
            if (editor.getAvailablePointNo() < 0)
                return
            var first = editor.pastePoint()
            if (first < 0) {
                infoBox.openWith(root.qtr("提示"), root.qtr("粘贴点位失败！"), "", infoBox.level_Failure, infoBox.type_OnlyOk)
                return
            }
            root.insertPointRow(first)
        }
        onRenameClicked: {
            var n = root.selectedNumber()
            if (n >= 0)
                renameDialog.openWith(root.qtr("重命名") + root.pointText(n), root.qtr("序号"), String(n), 2, "")
        }
        onDeleteClicked: {
            var n = root.selectedNumber()
            if (n >= 0)
                deleteBox.openWith(root.qtr("提示"), root.qtr("是否删除") + root.pointText(n) + root.qtr("？"), "",
                                   deleteBox.level_Warning, deleteBox.type_Delete)
        }
        onToolWobjToggleClicked: {
            if (!root.newerController || !editor.checkEditMode())
                return
            root.showTW = !root.showTW
            root.sigTWShowOrHideChange(root.showTW)
            if (root.showTW)
                root.refreshToolWobj(true)
            if (root.lastClickedRow >= 0 && root.lastClickedRow < root.rowCount)
                root.clickRow(root.lastClickedRow, root.lastClickedColumn)
        }
        onToolWobjRefreshClicked: {
            if (root.showTW && editor.checkEditMode())
                root.refreshToolWobj(true)
        }
        onBatchClicked: {
            if (root.newerController)
                root.sigOpenRobotPointsModifyView(root.pointFileName)
        }
    }

    GTableView {
        id: table
        objectName: "robotPointTable"
        x: 8
        y: bar.height + 6
        width: parent.width - 16
        height: parent.height - y - 8
        select: true
        firstColumnFixed: true
        fontPx: 14
        headerModel: TPV.GHeaderModel {
            TPV.GHeaderElement { name: root.qtr("变量名"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("标签"); width: 130; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("备注"); width: 78; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("工具号"); width: 80; role: "Text"; visible: root.showTW }
            TPV.GHeaderElement { name: root.qtr("工件号"); width: 80; role: "Text"; visible: root.showTW }
            TPV.GHeaderElement { name: "X"; width: 80; role: "Text" }
            TPV.GHeaderElement { name: "Y"; width: 80; role: "Text" }
            TPV.GHeaderElement { name: "Z"; width: 80; role: "Text" }
            TPV.GHeaderElement { name: "A"; width: 80; role: "Text" }
            TPV.GHeaderElement { name: "B"; width: 80; role: "Text" }
            TPV.GHeaderElement { name: "C"; width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("臂参数1"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("臂参数2"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("臂参数3"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("臂参数4"); width: 80; role: "Text" }
            TPV.GHeaderElement { name: "E1"; width: 128; role: "Text" }
            TPV.GHeaderElement { name: "E2"; width: 128; role: "Text" }
            TPV.GHeaderElement { name: "E3"; width: 128; role: "Text" }
            TPV.GHeaderElement { name: "E4"; width: 128; role: "Text" }
            TPV.GHeaderElement { name: "E5"; width: 128; role: "Text" }
            TPV.GHeaderElement { name: "E6"; width: 128; role: "Text" }
        }
        tableModel: root.tableModel
        onClicked: root.clickRow(row, column)
        onDoubleClicked: {
            root.record("双击 全局位置点位页面->点位数据表格->行号" + row)
            if (!root.newerController && root.editorMode() !== 0)
                return
            root.clickRow(row, column)
            if (editor.getSelectedPointIndex() < 0)
                return
            setting.openWith(editor.getSelectedPoint(), editor.checkHotModifyMode(), root.pointFileName)
        }
    }

    Text {
        objectName: "robotPointEmptyText"
        visible: root.rowCount === 0 && root.isRefreshed
        anchors.centerIn: table
        text: root.qtr("暂无点位")
        font.pixelSize: 16
        color: GColor.gray5
    }

    MoveToPoint {
        id: movePanel
        pointType: 0
        editor: root.editor
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
    }

    RobotPointSetting {
        id: setting
        // Within the table area, clear of the tab bar above and of the shell's message bar,
        // which lies over the bottom of the body area.
        readonly property real room: root.height - bar.height - root.messageBarReserve - 8
        availableHeight: room
        x: (root.width - width) / 2
        y: bar.height + Math.max(4, (room - height) / 2)
        onAccepted: {
            if (!isHotModify) {
                if (values.length !== editor.getPointValuesNumber()) {
                    root.tip(3, "修改点位失败，编辑数据异常！", "pointEdit/" + root.pointFileName)
                    return
                }
                // The editor's write takes the refusal away once an edit of the file goes in.
                if (editor.changePoint(values))
                    root.rewriteRow(editor.findPoint(values[0]), editor.getPoint(values[0]))
                return
            }
            if (values.length !== editor.getPointValuesNumber()) {
                infoBox.openWith(root.qtr("提示"), root.qtr("修改点位失败，编辑数据异常！"), "", infoBox.level_Failure,
                                 infoBox.type_OnlyOk)
                return
            }
            root.waiting("正在修改点位数据")
            var ok = editor.changePointRT(values)
            root.waiting("")
            if (ok)
                root.rewriteRow(editor.findPoint(values[0]), editor.getPoint(values[0]))
        }
    }

    GMessageBox {
        id: replaceBox
        objectName: "replacePointBox"
        onClosed: {
            if (btnId !== ok_Btn)
                return
            if (editor.replacePointCoordValue())
                root.rewriteRow(table.selectRow, editor.getSelectedPoint())
        }
    }
    GMessageBox {
        id: deleteBox
        objectName: "deletePointBox"
        onClosed: {
            if (btnId !== delete_Btn)
                return
            var row = table.selectRow
            if (!editor.delPoint())
                return
            tableModel.removeRow(row)
            table.selectRow = Math.min(row, root.rowCount - 1)
            editor.setSelectedPoint(table.selectRow)
        }
    }
    GMessageBox {
        id: infoBox
        objectName: "pointInfoBox"
    }
    GSimpleEditDialog {
        id: locateDialog
        objectName: "locatePointDialog"
        maxLen: 4
        editValidator: TPV.GIntValidator { bottom: 0; top: 9999; leadingZeros: true }
        onClosed: {
            if (btnId !== btnType_Ok || value === "")
                return
            var row = editor.findPoint(parseInt(value, 10))
            if (row < 0) {
                locateDialog.openWith(locateDialog.title, root.qtr("序号"), value, 2, root.qtr("该点位不存在！"))
                return
            }
            table.jumpToRow(row)
            table.selectRow = row
            editor.setSelectedPoint(row)
        }
    }
    GSimpleEditDialog {
        id: renameDialog
        objectName: "renamePointDialog"
        maxLen: 4
        editValidator: TPV.GIntValidator { bottom: 0; top: 9999; leadingZeros: true }
        onClosed: {
            if (btnId !== btnType_Ok || value === "")
                return
            var number = parseInt(value, 10)   // "0007" is 7
            var old = editor.getSelectedPointIndex()
            if (number === old || !(number >= 0 && number <= 9999))
                return
            // A taken number is never overwritten; the dialog says so and keeps the text.
            if (editor.findPoint(number) >= 0) {
                renameDialog.openWith(renameDialog.title, root.qtr("序号"), value, 2,
                                      root.pointText(("000" + number).slice(-4)) + root.qtr("已存在！"))
                return
            }
            var from = table.selectRow
            if (!editor.renamePoint(number))
                return
            var to = editor.findPoint(number)
            if (to < 0 || to >= root.rowCount)
                to = root.rowCount - 1
            if (to !== from)
                tableModel.moveRow(from, to, 1)
            table.selectRow = to
            editor.setSelectedPoint(to)
            root.rewriteRow(to, editor.getSelectedPoint())
            table.jumpToRow(to)
        }
    }
}
