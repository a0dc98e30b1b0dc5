import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPSingleton 1.0
import TPTemplates 1.0 as TPV
import "Common"

// The project manager: the controller's projects, with the open project's details over it.
Rectangle {
    id: root
    objectName: "projectManagePage"

    property int projectNumber: 1
    property string selectedName: ""
    property int sortType: 0            // 0 by time, 1 by first letter
    property string activeName: ""
    property string importPath: ""
    property bool pasteEnabled: false

    signal sigGoBack()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function waiting(t) { Singleton.sigWaiting(t) }
    function detailsName() { return m_projectDetails.getProjectName() }

    width: parent && parent.width > 0 ? parent.width : 800
    height: parent && parent.height > 0 ? parent.height : 480
    color: "white"

    // The body may let go of the page while it is not shown: not while the open project's
    // details are made (they hold the operator's edits), the project holds unsaved changes or
    // a name is being typed.
    function holdsUnsavedWork() {
        return detailsLoader.item !== null || m_projectDetails.isModified() || shown(createDialog)
            || shown(renameDialog) || shown(pasteDialog)
    }
    // The dialogs and questions below are made when they are first opened, and then kept:
    // most visits to the page open none of them. box() makes one; shown() asks without.
    function shown(dialog) { return dialog.item !== null && dialog.item.visible }
    function refreshList() {
        var reply = m_projectManage.readProjectList(sortType)
        showList(reply)
    }
    function showList(reply) {
        if (!reply || reply.length < 2 || reply[0].length !== reply[1].length) {
            projectNumber = 0
            tableModel.rows = []
            selectedName = ""
            return
        }
        var holding = detailsName()
        var kept = selectedName   // the selection follows the name, not the row
        var rows = []
        for (var i = 0; i < reply[0].length; ++i)
            rows.push({ "index": String(i + 1), "name": reply[0][i], "time": reply[1][i],
                        "details": reply[0][i] === holding ? qtr("查看") : qtr("切换") })
        tableModel.rows = rows   // in one step: row by row redraws the view per row
        projectNumber = rows.length
        var row = kept !== "" ? m_projectManage.projectIndex(kept) : -1
        list.selectRow = row
        selectedName = row >= 0 ? kept : ""
    }
    function selectRow(row) {
        list.selectRow = row
        selectedName = m_projectManage.projectName(row)
    }
    function openProject(name) {
        var switching = name !== activeName
        // The active project may be named but not loaded (after a start, or an import over
        // it): the details page always shows the active project's files, so it is read.
        var reading = switching || m_projectDetails.loadedProjectName() !== name
        if (reading) {
            if (switching && !m_projectDetails.checkStatus())
                return
            waiting(qtr("正在加载工程"))
            var loaded = m_projectDetails.readProject(name, false)
            if (!loaded) {
                waiting("")
                return
            }
            waiting("")
        }
        if (!details.isFromDebugView)
            details.backView = 0
        details.visible = true
        if (reading) {
            activeName = detailsName()
            waiting(qtr("正在编译工程"))
            m_projectDetails.parseLocalProject()
            waiting("")
        }
    }
    function openOrAskToSave(name) {
        if (name === "")
            return
        pendingOpen = name
        if (m_projectDetails.isModified() && name !== activeName) {
            // The save sends every point file's working copy: the files with unsaved edits
            // are named, as before a change of mode.
            var box = saveBox.box()
            box.content2 = m_projectDetails.saveQuestionDetail(qtr("取消将会丢失已修改的内容"))
            box.open()
            return
        }
        openProject(name)
    }
    property string pendingOpen: ""
    function synchronise() {
        var name = detailsName()
        if (name === "")
            return
        waiting(qtr("正在同步工程到本地"))
        m_projectDetails.readProject(name, true)
        waiting("")
    }
    function openFileDialog(type, filters, done) {
        var dialog = Qt.createQmlObject("import TPControls 1.0; GFileDialog {}", root, "projectFileDialog")
        dialog.nameFilters = filters
        dialog.dialogType = type
        dialog.title = qtr(type === 1 ? "选择工程导出文件夹" : "选择工程配置文件")
        dialog.finished.connect(function (ret) {
            // The stick's absence stands until a dialog finds one.
            if (ret === -1)
                _printInfo.outputWarning(qtr("未检测到U盘挂载"), "usbStick")
            else
                if (typeof _globalTipPopup !== "undefined" && _globalTipPopup) _globalTipPopup.withdraw("usbStick")
            if (ret === 0)
                done(type === 0 ? dialog.fullFilePathName : dialog.fileFolderPath)
            dialog.destroy()
        })
        dialog.open()
    }
    function startImport(path) {
        if (path === "")
            return
        importPath = path
        if (m_projectManage.checkPathProExisted(path)) {
            replaceBox.box().open()
            return
        }
        importAndShow(path)
    }
    // An import over the active project replaces what the details page holds: it is read
    // again, so that the page shows the imported files and not the replaced ones.
    function importAndShow(path) {
        if (!m_projectManage.importProject(path))
            return
        refreshList()
        if (detailsName() !== "" && importedName(path) === detailsName())
            synchronise()
    }
    function importedName(path) { return String(path).replace(/^.*[\\\/]/, "").replace(/\.prj$/, "") }

    onVisibleChanged: {
        if (!visible)
            return
        activeName = detailsName()
        details.visible = false
        refreshList()
        pasteEnabled = false
    }
    // Made out of sight (the body makes a page before it shows it), the list is read once, when
    // the page shows.
    Component.onCompleted: {
        if (!visible)
            return
        activeName = detailsName()
        refreshList()
    }

    Connections {
        target: Singleton
        function onSigSwitchWindow(name, arg) {
            if (name !== root.qtr("工程管理"))
                return
            details.isFromDebugView = true
            var hasActive = root.detailsName() !== ""
            if (arg === 0 && hasActive) {
                details.backView = 1
                details.visible = true
            } else if (arg === 1) {
                details.backView = 2
                details.showRobotPointTab()
                details.visible = true
                if (details.getRPViewNumber() === 0)
                    m_projectDetails.openRPosView(m_projectDetails.robotPointFileName())
            } else if (arg === 2) {
                details.backView = 2
                details.showJointPointTab()
                details.visible = true
                if (details.getJPViewNumber() === 0)
                    m_projectDetails.openJPosView(m_projectDetails.jointPointFileName())
            } else if (arg === 3) {
                details.backView = 0
                details.hideTabs()
                details.visible = false
            } else if (arg === 4) {
                // The details themselves, also when a tab lay over them (their views stay open).
                details.backView = 3
                details.hideTabs()
                details.visible = true
            } else {
                details.visible = false
            }
        }
    }

    // --- tool bar ------------------------------------------------------------------------
    Rectangle {
        id: toolBar
        objectName: "projectToolBar"
        width: parent.width
        height: 48
        color: GColor.bGray4

        ToolButton {
            objectName: "backButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.qtr("工程管理")
            iconSource: "qrc:/resource/left_arrow.png"
            onClicked: { root.record("点击 工程管理->返回"); root.sigGoBack() }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            ToolButton {
                id: newButton
                objectName: "newButton"
                text: root.qtr("新建")
                iconSource: "qrc:/resource/new.png"
                onClicked: {
                    root.record("点击 工程管理->新建")
                    createDialog.box().openWith(root.qtr("新建工程"), root.qtr("名称"), m_projectManage.getDefaultName(), 10, "")
                }
            }
            ToolButton {
                id: operateButton
                objectName: "operateButton"
                text: root.qtr("操作")
                iconSource: "qrc:/resource/operate.png"
                enabled: root.projectNumber !== 0
                onClicked: { root.record("点击 工程管理->操作"); operateMenu.open() }
                // The menus are made when first opened.
                Loader {
                    id: operateMenu
                    function open() {
                        active = true
                        item.menu.open()
                    }
                    active: false
                    // A popup in an item: a loader makes items only.
                    sourceComponent: Component {
                        Item {
                            property alias menu: dropDown
                            ToolMenu {
                                id: dropDown
                                objectName: "operateMenu"
                                y: operateButton.height
                                width: 120
                                items: [root.qtr("复制"), root.qtr("粘贴"), root.qtr("重命名"), root.qtr("删除")]
                                icons: ["qrc:/resource/copy.png", "qrc:/resource/paste.png", "qrc:/resource/rename.png", "qrc:/resource/delete.png"]
                                enabledItems: [true, root.pasteEnabled, true, true]
                                onTriggered: root.operate(index)
                            }
                        }
                    }
                }
            }
            ToolButton {
                objectName: "importButton"
                text: root.qtr("导入")
                iconSource: "qrc:/resource/import.png"
                onClicked: {
                    root.record("点击 工程管理->导入")
                    if (TPV.TP.isPendant) {
                        root.openFileDialog(0, ["*.prj"], root.startImport)
                    } else {
                        var path = _fileDialog.openFileDialog(root.qtr("选择工程配置文件"), "", root.qtr("工程配置文件 (*.prj)"))
                        root.startImport(path)
                    }
                }
            }
            ToolButton {
                objectName: "exportButton"
                text: root.qtr("导出")
                iconSource: "qrc:/resource/export.png"
                enabled: root.projectNumber !== 0
                onClicked: {
                    root.record("点击 工程管理->导出")
                    if (root.selectedName === "") {
                        m_projectDetails.showNeedSelectRow()
                        return
                    }
                    var name = root.selectedName
                    if (TPV.TP.isPendant) {
                        root.openFileDialog(1, [], function (folder) { root.exportTo(name, folder) })
                    } else {
                        var folder = _fileDialog.openDirectoryDialog(root.qtr("选择工程导出文件夹"), "")
                        if (folder !== "")
                            root.exportTo(name, folder)
                    }
                }
            }
            ToolButton {
                id: sortButton
                objectName: "sortButton"
                text: root.qtr("排序")
                iconSource: "qrc:/resource/sort.png"
                enabled: root.projectNumber !== 0
                onClicked: { root.record("点击 工程管理->排序"); sortMenu.open() }
                Loader {
                    id: sortMenu
                    function open() {
                        active = true
                        item.menu.open()
                    }
                    active: false
                    // A popup in an item: a loader makes items only.
                    sourceComponent: Component {
                        Item {
                            property alias menu: dropDown
                            ToolMenu {
                                id: dropDown
                                objectName: "sortMenu"
                                y: sortButton.height
                                width: sortMeasure.implicitWidth + 40 + 24
                                itemHeight: 36
                                items: [root.qtr("时间排序"), root.qtr("首字母排序")]
                                icons: ["qrc:/resource/sort_by_time.png", "qrc:/resource/sort_by_word.png"]
                                onTriggered: {
                                    if (index === 0) {
                                        root.record("点击 工程管理->排序->时间排序")
                                        root.sortType = 0
                                        root.showList(m_projectManage.dascendingProjectByTime())
                                    } else {
                                        root.record("点击 工程管理->排序->首字母排序")
                                        root.sortType = 1
                                        root.showList(m_projectManage.ascendingProjectByWord())
                                    }
                                }
                                Text { id: sortMeasure; visible: false; text: root.qtr("首字母排序"); font.pixelSize: 14 }
                            }
                        }
                    }
                }
            }
            ToolButton {
                id: refreshButton
                objectName: "refreshButton"
                text: root.qtr("刷新")
                iconSource: "qrc:/resource/refresh.png"
                enabled: root.projectNumber !== 0
                onClicked: {
                    root.record("点击 工程管理->刷新")
                    refreshButton.enabled = false
                    root.refreshList()
                    if (m_projectDetails.isModified())
                        refreshBox.box().open()
                    else
                        root.synchronise()
                    refreshButton.enabled = Qt.binding(function () { return root.projectNumber !== 0 })
                }
            }
        }
    }

    function operate(index) {
        var names = ["复制", "粘贴", "重命名", "删除"]
        record("点击 工程管理->操作->" + names[index])
        if (index !== 1 && selectedName === "") {
            m_projectDetails.showNeedSelectRow()
            return
        }
        if (index === 0) {
            if (!m_projectManage.checkAuthority())
                return
            m_projectManage.copyProject(selectedName)
            pasteEnabled = true
        } else if (index === 1) {
            pasteDialog.box().openWith(qtr("粘贴工程"), qtr("名称"),
                                       m_projectManage.getDefaultName(m_projectManage.getCopiedProjectName() + "_"), 10, "")
        } else if (index === 2) {
            renameDialog.box().openWith(qtr("重命名工程"), qtr("名称"), selectedName, 10, "")
        } else {
            var box = deleteBox.box()
            box.openWith(qtr("提示"), qtr("确定删除") + selectedName + qtr("工程？"),
                         qtr("删除将清空工程下的所有程序文件，确认删除吗？"), box.level_Warning, box.type_Delete)
        }
    }
    // The name checks every name dialog makes before it acts; false reopens the dialog.
    function nameAccepted(dialog, value) {
        var error = m_projectManage.isProjectNameValid(value)
        if (error !== "") {
            dialog.openWith(dialog.title, qtr("名称"), value, 10, error)
            return false
        }
        if (m_projectManage.isProjectExisted(value)) {
            dialog.openWith(dialog.title, qtr("名称"), value, 10, qtr("已存在同名工程！"))
            return false
        }
        return true
    }

    // --- the list ---------------------------------------------------------------------------
    Item {
        id: listArea
        x: 16
        y: toolBar.height + 8
        width: parent.width - 32
        height: parent.height - y
        visible: root.projectNumber !== 0

        Rectangle {
            id: activeBar
            objectName: "activeBar"
            width: parent.width
            height: visible ? 36 : 0
            radius: 4
            color: GColor.g1
            border.color: GColor.g5
            visible: root.activeName !== ""
            Row {
                x: 12
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    width: tag.implicitWidth + 12
                    height: 20
                    radius: 2
                    color: GColor.g5
                    anchors.verticalCenter: parent.verticalCenter
                    Text { id: tag; anchors.centerIn: parent; text: root.qtr("当前工程"); font.pixelSize: 12; color: "white" }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "activeName"
                    width: activeBar.width - 240
                    text: root.activeName
                    font.pixelSize: 16
                    color: GColor.gray8
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text { text: root.qtr("查看"); font.pixelSize: 14; color: GColor.g11; anchors.verticalCenter: parent.verticalCenter }
                Image { source: "qrc:/resource/arrow_right_green.png"; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: { root.record("点击 工程管理->当前激活工程"); root.openOrAskToSave(root.activeName) }
            }
        }

        GListView {
            id: list
            objectName: "projectList"
            y: activeBar.height + (activeBar.visible ? 8 : 0)
            width: parent.width
            height: parent.height - y - 8
            select: true
            enabled: !details.visible
            headerModel: TPV.GHeaderModel {
                TPV.GHeaderElement { name: root.qtr("序号"); width: 80; role: "Text" }
                TPV.GHeaderElement { name: root.qtr("工程"); width: 312; role: "Text"; stretch: 1 }
                TPV.GHeaderElement { name: root.qtr("修改日期"); width: 216; role: "Text" }
                TPV.GHeaderElement { name: root.qtr("详情"); width: 160; role: "Check" }
            }
            listModel: TableModel {
                id: tableModel
                TableModelColumn { display: "index" }
                TableModelColumn { display: "name" }
                TableModelColumn { display: "time" }
                TableModelColumn { display: "details" }
            }
            onClicked: {
                root.selectRow(row)
                if (column === 3) {
                    root.record("点击 工程管理->工程列表->详情列")
                    list.enabled = false
                    root.openOrAskToSave(m_projectManage.projectName(row))
                    list.enabled = Qt.binding(function () { return !details.visible })
                }
            }
            onDoubleClicked: {
                if (column === 3)
                    return
                root.selectRow(row)
                root.record("双击 工程管理->工程列表")
                list.enabled = false
                root.openOrAskToSave(m_projectManage.projectName(row))
                list.enabled = Qt.binding(function () { return !details.visible })
            }
        }
    }

    Item {
        objectName: "noProject"
        anchors.fill: parent
        visible: root.projectNumber === 0
        Image {
            source: "qrc:/resource/no_project.png"
            width: 140
            height: 112
            y: 87
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            y: 207
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.qtr("暂无工程")
            font.pixelSize: 16
            color: GColor.bGray8
        }
    }

    // --- dialogs ------------------------------------------------------------------------------
    Loader {
        id: createDialog
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            GSimpleEditDialog {
                id: made
                objectName: "createDialog"
                maxLen: 18
                onClosed: {
                    if (btnId !== btnType_Ok)
                        return
                    root.record("点击 工程管理->新建->确认")
                    if (!root.nameAccepted(made, value))
                        return
                    root.waiting(root.qtr("正在创建工程"))
                    var created = m_projectManage.createProject(value)
                    root.waiting("")
                    if (!created)
                        return
                    // Said as a new program file says it.
                    if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
                        _globalTipPopup.addGlobalTipPopup(0, 1, root.qtr("新建成功"))
                    root.refreshList()
                    var row = m_projectManage.projectIndex(value)
                    if (row >= 0) {
                        list.jumpToRow(row)
                        root.selectRow(row)
                    }
                }
            }
        }
    }
    Loader {
        id: renameDialog
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            GSimpleEditDialog {
                id: made
                objectName: "renameDialog"
                maxLen: 18
                onClosed: {
                    if (btnId !== btnType_Ok)
                        return
                    root.record("点击 工程管理->重命名->确认")
                    if (!root.nameAccepted(made, value))
                        return
                    var old = root.selectedName
                    var wasActive = old === m_projectManage.getActiveProjectName()
                    if (!m_projectManage.renameProject(old, value))
                        return
                    if (wasActive) {
                        root.activeName = root.detailsName()
                        root.waiting(root.qtr("正在执行控制器编译工程"))
                        m_projectManage.waitControllerParseProjcet()
                        root.waiting("")
                    }
                    root.refreshList()
                }
            }
        }
    }
    Loader {
        id: pasteDialog
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            GSimpleEditDialog {
                id: made
                objectName: "pasteDialog"
                maxLen: 18
                onClosed: {
                    if (btnId !== btnType_Ok)
                        return
                    root.record("点击 工程管理->粘贴->确认")
                    if (!root.nameAccepted(made, value))
                        return
                    if (m_projectManage.pasteProject(value))
                        root.refreshList()
                }
            }
        }
    }
    Loader {
        id: deleteBox
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            GMessageBox {
                objectName: "deleteBox"
                onClosed: {
                    if (btnId !== delete_Btn)
                        return
                    root.record("点击 工程管理->删除->确认")
                    if (m_projectManage.delProject(root.selectedName))
                        root.refreshList()
                }
            }
        }
    }
    // An export that would replace the project's file in the folder asks first, as an
    // import asks before it replaces the controller's project.
    function exportTo(name, folder) {
        if (m_projectManage.exportWouldReplace(name, folder)) {
            var box = exportReplaceBox.box()
            box.name = name
            box.ask(folder, name + ".prj")
            return
        }
        m_projectManage.exportProject(name, folder)
    }
    Loader {
        id: exportReplaceBox
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            ExportReplaceBox {
                objectName: "projectExportReplaceBox"
                property string name: ""
                onConfirmed: {
                    root.record("点击 工程管理->导出->覆盖")
                    m_projectManage.exportProject(name, folder)
                }
            }
        }
    }
    Loader {
        id: replaceBox
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            GMessageBox {
                objectName: "replaceBox"
                title: root.qtr("提示")
                content1: root.qtr("存在同名工程，继续导入会删除控制器原有工程，是否继续?")
                level: level_Warning
                type: type_Ok
                onClosed: {
                    if (btnId !== ok_Btn)
                        return
                    root.record("点击 工程管理->替换工程->确认")
                    root.importAndShow(root.importPath)
                }
            }
        }
    }
    Loader {
        id: refreshBox
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            GMessageBox {
                objectName: "refreshBox"
                title: root.qtr("提示")
                content1: root.qtr("检测到工程有修改，是否执行工程刷新?")
                content2: root.qtr("若继续执行刷新，本地修改将丢失")
                level: level_Warning
                type: type_Ok
                onClosed: {
                    if (btnId !== ok_Btn)
                        return
                    root.record("点击 工程管理->工程刷新->确认")
                    root.synchronise()
                }
            }
        }
    }
    Loader {
        id: saveBox
        active: false
        function box() { active = true; return item }
        sourceComponent: Component {
            GMessageBox {
                objectName: "saveBox"
                title: root.qtr("提示")
                content1: root.qtr("检测到工程有修改，是否执行保存?")
                level: level_Warning
                type: type_Ok
                onClosed: {
                    if (btnId === ok_Btn) {
                        root.record("点击 工程管理->工程保存->确认")
                        Singleton.sigWaitingUndelay(root.qtr("正在保存工程"))
                        var saved = m_projectDetails.saveProject()
                        Singleton.sigWaitingUndelay("")
                        if (saved !== 0)
                            return
                    }
                    root.openProject(root.pendingOpen)
                }
            }
        }
    }

    // --- the open project, over the list --------------------------------------------------------
    // Made on the first road into it and then kept: it holds the operator's unsaved edits.
    Loader {
        id: detailsLoader
        anchors.fill: parent
        z: 2
        active: false
        source: m_projectManage.getSubQmlList()[0]
        onLoaded: {
            item.visible = details.visible
            item.backView = details.backView
            item.isFromDebugView = details.isFromDebugView
        }
    }
    // What the manager asks of the details page, whether or not the page has been made.
    QtObject {
        id: details
        property bool visible: false
        property bool isFromDebugView: false
        property int backView: 0
        // The page, made now when it was not.
        function page() {
            detailsLoader.active = true
            return detailsLoader.item
        }
        onVisibleChanged: {
            var p = visible ? page() : detailsLoader.item
            if (p)
                p.visible = visible
        }
        onIsFromDebugViewChanged: if (detailsLoader.item) detailsLoader.item.isFromDebugView = isFromDebugView
        onBackViewChanged: if (detailsLoader.item) detailsLoader.item.backView = backView
        function hideTabs() { if (detailsLoader.item) detailsLoader.item.hideTabs() }
        function showRobotPointTab() { var p = page(); if (p) p.rpViewVisible = true }
        function showJointPointTab() { var p = page(); if (p) p.jpViewVisible = true }
        function getRPViewNumber() { return detailsLoader.item ? detailsLoader.item.getRPViewNumber() : 0 }
        function getJPViewNumber() { return detailsLoader.item ? detailsLoader.item.getJPViewNumber() : 0 }
    }
    // A view asked for before the page was made (the page's own handlers were not there to
    // hear it): the page is made and given the request.
    Connections {
        target: detailsLoader.item ? null : m_projectDetails
        function onSigOpenRPosView(name) { var p = details.page(); if (p) p.openRobotPointView(name) }
        function onSigOpenJPosView(name) { var p = details.page(); if (p) p.openJointPointView() }
        function onSigOpenLabelView(index) { var p = details.page(); if (p) p.openLabelView(index) }
        function onSigOpenDefineWarningView() { var p = details.page(); if (p) p.openWarningView() }
    }
    Connections {
        target: detailsLoader.item
        ignoreUnknownSignals: true
        function onSigUpdateProjectList() {
            root.activeName = root.detailsName()
            root.refreshList()
        }
        function onVisibleChanged() { details.visible = detailsLoader.item.visible }
        function onIsFromDebugViewChanged() { details.isFromDebugView = detailsLoader.item.isFromDebugView }
        function onBackViewChanged() { details.backView = detailsLoader.item.backView }
    }
    Connections {
        target: m_projectManage
        function onSigProjectSwitched() { root.activeName = root.detailsName() }
    }
}
