import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPSingleton 1.0
import TPTemplates 1.0 as TPV
import ".."

// The points of the joint point file: the table, its tool bar, the edit panel and the
// move-to-point panel (MovAbsJ).  A changed point rewrites its row, a new one inserts a row.
Rectangle {
    id: root
    objectName: "jointPointEditorPage"

    // The shell's message bar (35 px as its one line) lies over the bottom of the body area.
    property int messageBarReserve: 36
    property string pointFileName: "JP.pts"
    property bool isRefreshed: false
    property real targetScrollPosition: 0
    readonly property real curScrollPosition: table.position
    property bool pasteEnabled: false
    property int runMode: 0
    readonly property int rowCount: tableModel.rowCount
    readonly property alias table: table
    readonly property alias tableModel: tableModel
    readonly property alias toolBar: bar
    readonly property alias settingPanel: setting
    readonly property alias movePanel: movePanel
    readonly property var editor: typeof m_jointPointEditor !== "undefined" ? m_jointPointEditor : null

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
    function editorMode() { return typeof _editor !== "undefined" && _editor ? _editor.getRunMode() : 0 }
    function rowObject(v) {
        return { "n": String(v[0]), "l": String(v[1]), "d": String(v[2]),
                 "j1": String(v[3]), "j2": String(v[4]), "j3": String(v[5]),
                 "j4": String(v[6]), "j5": String(v[7]), "j6": String(v[8]),
                 "e1": String(v[9]), "e2": String(v[10]), "e3": String(v[11]),
                 "e4": String(v[12]), "e5": String(v[13]), "e6": String(v[14]) }
    }
    function validRow(v) { return v && v.length > 0 && v.length === editor.getPointValuesNumber() }
    function refreshView() {
        if (!editor)
            return
        editor.setSelectedPointFile(pointFileName)
        waiting("正在加载点位")
        var points = editor.readPoints(pointFileName)
        waiting("")
        table.jumpToPosition(0)
        if (!points || points.length === 0 || !validRow(points[0])) {
            tableModel.clear()
        } else {
            var rows = new Array(points.length)
            for (var i = 0; i < points.length; ++i)
                rows[i] = rowObject(points[i])
            tableModel.rows = rows
        }
        table.selectRow = -1
        table.jumpToPosition(targetScrollPosition)
        isRefreshed = true
    }
    function selectedNumber() {
        editor.setSelectedPoint(table.selectRow)
        var number = editor.getSelectedPointIndex()
        if (number < 0)
            m_projectDetails.showNeedSelectRow()
        return number
    }
    function insertPointRow(number) {
        var v = editor.getPoint(number)
        if (!validRow(v))
            return -1
        var row = editor.findPoint(number)
        if (row < 0 || row >= tableModel.rowCount) {
            tableModel.appendRow(rowObject(v))
            row = tableModel.rowCount - 1
        } else {
            tableModel.insertRow(row, rowObject(v))
        }
        table.jumpToRow(row)
        table.selectRow = row
        editor.setSelectedPoint(row)
        return row
    }
    function rewriteRow(row, v) {
        if (row >= 0 && row < tableModel.rowCount && validRow(v))
            tableModel.setRow(row, rowObject(v))
    }
    function clickRow(row, column) {
        record("单击 全局关节点位页面->点位数据表格->行号" + row)
        table.selectRow = row
        editor.setSelectedPoint(row)
        var r = tableModel.getRow(row)
        if (r)
            movePanel.pointName = r.n
    }
    function applyRunMode(mode) {
        runMode = mode
        var editing = mode === 0
        bar.replaceVisible = editing
        bar.addVisible = editing
        bar.editVisible = editing
        bar.operateVisible = editing
        bar.moveVisible = mode !== 2
        if (mode === 2)
            movePanel.close()
        if (!editing)
            setting.close()
    }
    // As the table names the point: four digits ("JP[0002]").
    function pointText(number) { return "JP[" + ("000" + number).slice(-Math.max(4, String(number).length)) + "]" }

    color: "white"
    onVisibleChanged: {
        if (visible) {
            refreshView()
        } else {
            targetScrollPosition = table.position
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

    PointEditorToolBar {
        id: bar
        width: parent.width
        hasRows: tableModel.rowCount > 0
        newerController: false
        pasteEnabled: root.pasteEnabled
        toolWobjEnabled: false
        batchEnabled: false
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
        onLocateClicked: locateDialog.openWith(root.qtr("定位JP变量"), root.qtr("序号"), "", 2, "")
        onEditClicked: {
            if (root.selectedNumber() >= 0 && tableModel.rowCount > 0)
                setting.openWith(editor.getSelectedPoint())
        }
        onCopyClicked: {
            if (root.selectedNumber() < 0)
                return
            root.pasteEnabled = true
            editor.copyPoint()
        }
        onPasteClicked: {
            var first = editor.pastePoint()
            if (first >= 0)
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
    }

    GTableView {
        id: table
        objectName: "jointPointTable"
        x: 8
        y: bar.height + 6
        width: parent.width - 16
        height: parent.height - y - 8
        select: true
        firstColumnFixed: true
        fontPx: 14
        headerModel: TPV.GHeaderModel {
            TPV.GHeaderElement { name: root.qtr("变量名"); width: 90; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("标签"); width: 130; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("备注"); width: 90; role: "Text" }
            TPV.GHeaderElement { name: "J1"; width: 96; role: "Text" }
            TPV.GHeaderElement { name: "J2"; width: 96; role: "Text" }
            TPV.GHeaderElement { name: "J3"; width: 96; role: "Text" }
            TPV.GHeaderElement { name: "J4"; width: 96; role: "Text" }
            TPV.GHeaderElement { name: "J5"; width: 96; role: "Text" }
            TPV.GHeaderElement { name: "J6"; width: 96; role: "Text" }
            TPV.GHeaderElement { name: "E1"; width: 110; role: "Text" }
            TPV.GHeaderElement { name: "E2"; width: 110; role: "Text" }
            TPV.GHeaderElement { name: "E3"; width: 110; role: "Text" }
            TPV.GHeaderElement { name: "E4"; width: 110; role: "Text" }
            TPV.GHeaderElement { name: "E5"; width: 110; role: "Text" }
            TPV.GHeaderElement { name: "E6"; width: 110; role: "Text" }
        }
        tableModel: TableModel {
            id: tableModel
            TableModelColumn { display: "n" }
            TableModelColumn { display: "l" }
            TableModelColumn { display: "d" }
            TableModelColumn { display: "j1" }
            TableModelColumn { display: "j2" }
            TableModelColumn { display: "j3" }
            TableModelColumn { display: "j4" }
            TableModelColumn { display: "j5" }
            TableModelColumn { display: "j6" }
            TableModelColumn { display: "e1" }
            TableModelColumn { display: "e2" }
            TableModelColumn { display: "e3" }
            TableModelColumn { display: "e4" }
            TableModelColumn { display: "e5" }
            TableModelColumn { display: "e6" }
        }
        onClicked: root.clickRow(row)
        onDoubleClicked: {
            root.record("双击 全局关节点位页面->点位数据表格->行号" + row)
            root.clickRow(row)
            if (editor.getSelectedPointIndex() >= 0)
                setting.openWith(editor.getSelectedPoint())
        }
    }

    MoveToPoint {
        id: movePanel
        pointType: 1
        editor: root.editor
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
    }

    JointPointSetting {
        id: setting
        // Within the table area, clear of the tool bar above and of the shell's message bar,
        // which lies over the bottom of the body area.
        readonly property real room: root.height - bar.height - root.messageBarReserve - 8
        availableHeight: room
        x: (root.width - width) / 2
        y: bar.height + Math.max(4, (room - height) / 2)
        onAccepted: {
            if (values.length !== editor.getPointValuesNumber()) {
                root.tip(3, "修改点位失败，编辑数据异常！", "pointEdit/" + root.pointFileName)
                return
            }
            // The editor's write takes the refusal away once an edit of the file goes in.
            if (editor.changePoint(values))
                root.rewriteRow(editor.findPoint(values[0]), editor.getPoint(values[0]))
        }
    }

    GMessageBox {
        id: replaceBox
        objectName: "replaceJointPointBox"
        onClosed: {
            if (btnId === ok_Btn && editor.replacePointCoordValue())
                root.rewriteRow(table.selectRow, editor.getSelectedPoint())
        }
    }
    GMessageBox {
        id: deleteBox
        objectName: "deleteJointPointBox"
        onClosed: {
            if (btnId !== delete_Btn)
                return
            var row = table.selectRow
            if (!editor.delPoint())
                return
            tableModel.removeRow(row)
            table.selectRow = Math.min(row, tableModel.rowCount - 1)
            editor.setSelectedPoint(table.selectRow)
        }
    }
    GSimpleEditDialog {
        id: locateDialog
        objectName: "locateJointPointDialog"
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
        objectName: "renameJointPointDialog"
        maxLen: 4
        editValidator: TPV.GIntValidator { bottom: 0; top: 9999; leadingZeros: true }
        onClosed: {
            if (btnId !== btnType_Ok || value === "")
                return
            var number = parseInt(value, 10)
            if (number === editor.getSelectedPointIndex() || !(number >= 0 && number <= 9999))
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
            if (to < 0 || to >= tableModel.rowCount)
                to = tableModel.rowCount - 1
            if (to !== from)
                tableModel.moveRow(from, to, 1)
            table.selectRow = to
            editor.setSelectedPoint(to)
            root.rewriteRow(to, editor.getSelectedPoint())
            table.jumpToRow(to)
        }
    }
}
