import QtQuick 2.14
import TPControls 1.0
import TPSingleton 1.0
import ".."

// The project's fifteen tasks: the program each runs and its type; saving writes them,
// saves the project and has the controller compile it.
Rectangle {
    id: root
    objectName: "taskManagePage"

    property string projectName: ""
    property var allFiles: []
    property var configured: []
    property var unconfigured: []
    property bool saving: false
    readonly property var typeNames: ["NULL", qtr("静态任务"), qtr("动态任务")]
    // "NULL" stands for no program and no type in the rows; the operator reads 无.
    readonly property var noneShown: ({"NULL": qtr("无")})

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    width: parent && parent.width > 0 ? parent.width : 615
    height: parent && parent.height > 0 ? parent.height : 365
    color: "white"

    function rebuildUnconfigured() {
        var out = []
        for (var i = 0; i < allFiles.length; ++i)
            if (allFiles[i] !== "main.pro" && configured.indexOf(allFiles[i]) < 0)
                out.push(allFiles[i])
        unconfigured = out
    }
    function refresh() {
        for (var r = 0; r < rows.count; ++r)
            rows.itemAt(r).reset()
        m_projectDetails.setCurSubIndex(0)
        var files = m_projectDetails.readContent()
        allFiles = files ? files.map(function (f) { return String(f) }) : []
        configured = []
        rebuildUnconfigured()
        m_projectDetails.setCurSubIndex(5)
        var tasks = m_projectDetails.readContent()
        if (!tasks || tasks.length === 0 || !tasks[0] || tasks[0].length !== 4)
            return
        var taken = []
        for (var t = 0; t < tasks.length; ++t) {
            var task = tasks[t]
            var row = rows.itemAt(task[0])
            if (!row || task[0] === 0)
                continue
            row.show(String(task[2]), task[1])
            taken.push(String(task[2]))
        }
        configured = taken
        rebuildUnconfigured()
    }
    // Shows a program and a type in a row, as a choice in its combo boxes does.
    function setRow(index, program, typeIndex) {
        var row = rows.itemAt(index)
        if (!row || index === 0)
            return false
        row.show(program, typeIndex)
        var list = configured.filter(function (f) { return f !== program })
        if (program !== "NULL")
            list.push(program)
        configured = list
        rebuildUnconfigured()
        return true
    }
    // The project save sends every point file's working copy: edits not saved yet go down
    // too, so the operator is told which files hold them and asked first.
    function save() {
        record("点击 任务管理->保存")
        var unsaved = m_projectDetails.unsavedPointFiles()
        if (unsaved.length > 0) {
            unsavedBox.content2 = unsaved.join("、")
            unsavedBox.open()
            return false
        }
        return saveAll()
    }
    // Writes every task row; the first refusal stops the save, and nothing is reported saved.
    // Every step that stops it says so and why (the details proxy, under the project save's
    // key); the editor's save is told there too, so that its success ends a failure's line.
    function saveAll() {
        saving = true
        for (var r = 1; r < rows.count; ++r) {
            var row = rows.itemAt(r)
            var program = row.programText()
            var ok = (program === "" || program === "NULL" || row.typeIndex() <= 0)
                ? m_projectDetails.delTask(r)
                : m_projectDetails.modifyTask(r, row.typeIndex(), program)
            if (!ok) {
                saving = false
                return false
            }
        }
        // A point file's copy that may not be the controller's stops it before anything goes.
        if (!m_projectDetails.pointFilesInStep() || !m_projectDetails.saveProjectConfig()) {
            saving = false
            return false
        }
        Singleton.sigWaiting(qtr("正在保存工程"))
        var saved = typeof _editor !== "undefined" && _editor ? _editor.saveProject() : -1
        Singleton.sigWaiting("")
        m_projectDetails.reportProjectSave(saved)
        if (saved !== 0) {
            saving = false
            return false
        }
        var parsed = typeof _instruction !== "undefined" && _instruction ? _instruction.praseProgram(true) : -1
        if (parsed === 0)
            _editor.showAllSaveSucceedTip()
        Singleton.sigWaiting(qtr("正在执行编译工程"))
        if (typeof m_VPanel !== "undefined" && m_VPanel)
            m_VPanel.controllerParseProject(false)
        m_projectDetails.setStaticTaskAllParsed(false)
        Singleton.sigWaiting("")
        saving = false
        return parsed === 0
    }
    function onShown() {
        if (!visible)
            return
        projectName = m_projectDetails.getProjectName()
        toolBar.projectName = projectName
        if (projectName !== "")
            refresh()
    }

    onVisibleChanged: onShown()
    Component.onCompleted: onShown()

    GMessageBox {
        id: unsavedBox
        objectName: "taskUnsavedBox"
        title: root.qtr("提示")
        content1: root.qtr("以下点位文件有未保存的修改，保存工程将一并下发到控制器：")
        level: level_Warning
        type: type_Ok
        onClosed: {
            if (btnId !== ok_Btn) {
                root.record("点击 任务管理->保存->取消")
                return
            }
            root.record("点击 任务管理->保存->确认")
            root.saveAll()
        }
    }

    ProjectDetailsToolBar {
        id: toolBar
        objectName: "taskToolBar"
        width: parent.width
        newBtnVisiable: false
        operateBtnVisible: false
        importBtnVisible: false
        exportBtnVisible: false
        refreshBtnVisible: false
    }

    Row {
        id: header
        x: 24
        y: toolBar.height + 8
        spacing: 16
        Text { width: 80; text: root.qtr("任务"); font.pixelSize: 14; color: GColor.gray7 }
        Text { width: 200; text: root.qtr("入口程序"); font.pixelSize: 14; color: GColor.gray7 }
        Text { width: 200; text: root.qtr("任务类型"); font.pixelSize: 14; color: GColor.gray7 }
    }

    Flickable {
        id: flick
        objectName: "taskRows"
        x: 24
        y: header.y + 24
        width: parent.width - 48
        height: bottomBar.y - y - 8
        clip: true
        contentHeight: column.height
        Column {
            id: column
            spacing: 16
            Repeater {
                id: rows
                model: 15
                delegate: Row {
                    id: taskRow
                    objectName: "taskRow" + index
                    spacing: 16
                    height: 36
                    property string remembered: ""
                    function reset() {
                        program.model = [index === 0 ? "main.pro" : "NULL"]
                        program.currentIndex = 0
                        type.currentIndex = 0
                    }
                    function show(name, typeIndex) {
                        program.model = [name]
                        program.currentIndex = 0
                        type.currentIndex = typeIndex
                    }
                    function programText() { return program.currentText }
                    function typeIndex() { return type.currentIndex }
                    Text {
                        textFormat: Text.PlainText
                        width: 80
                        height: 36
                        verticalAlignment: Text.AlignVCenter
                        text: "Task_" + index
                        font.pixelSize: 16
                        color: GColor.gray8
                    }
                    GComboBox {
                        id: program
                        objectName: "taskProgram" + index
                        width: 200
                        height: 36
                        enabled: index !== 0
                        shownAs: root.noneShown
                        model: [index === 0 ? "main.pro" : "NULL"]
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                return
                            var current = currentText
                            taskRow.remembered = current
                            var options = [current]
                            if (current !== "NULL")
                                options.push("NULL")
                            model = options.concat(root.unconfigured)
                            currentIndex = 0
                        }
                        onActivated: {
                            if (currentIndex < 0 || currentText === taskRow.remembered)
                                return
                            var list = root.configured.filter(function (f) { return f !== taskRow.remembered })
                            if (currentText !== "NULL")
                                list.push(currentText)
                            root.configured = list
                            root.rebuildUnconfigured()
                            taskRow.remembered = currentText
                        }
                    }
                    GComboBox {
                        id: type
                        objectName: "taskType" + index
                        width: 200
                        height: 36
                        enabled: index !== 0
                        shownAs: root.noneShown
                        model: index === 0 ? [root.qtr("主任务")] : root.typeNames
                        currentIndex: 0
                    }
                }
            }
        }
    }

    Row {
        id: bottomBar
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        spacing: 16
        GButton {
            objectName: "taskRefreshButton"
            width: 80
            height: 32
            text: root.qtr("刷新")
            onClicked: { root.record("点击 任务管理->刷新"); root.refresh() }
        }
        GButton {
            objectName: "taskSaveButton"
            width: 80
            height: 32
            text: root.qtr("保存")
            style: styleMain
            enabled: !root.saving
            onClicked: root.save()
        }
    }
}
