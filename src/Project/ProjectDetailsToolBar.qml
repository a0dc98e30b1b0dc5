import QtQuick 2.14
import QtQuick.Controls 2.14 as C
import TPControls 1.0
import TPTemplates 1.0 as TPV
import "Common"

// The tool bar that heads every sub-page of the project details.
Rectangle {
    id: root

    property string projectName: ""
    property string selectName: ""
    property bool newBtnVisiable: true
    property bool operateBtnVisible: true
    property bool importBtnVisible: true
    property bool exportBtnVisible: true
    property bool refreshBtnVisible: true
    property bool pasteBtnEnable: false
    property var importFileDlgNameFilters: ["*.pro"]

    signal newBtnClicked()
    signal copyBtnClicked()
    signal pasteBtnClicked()
    signal renameBtnClicked()
    signal delBtnClicked()
    signal importBtnClicked(string path)
    signal exportBtnClicked(string folder)
    signal refreshBtnClicked()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function fileDialog(type, filters, done) {
        var dialog = Qt.createQmlObject("import TPControls 1.0; GFileDialog {}", root, "detailsFileDialog")
        dialog.nameFilters = filters
        dialog.dialogType = type
        dialog.title = qtr(type === 1 ? "选择导出文件夹" : "选择文件")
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

    // An export that would replace a file in the folder asks first.
    function exportTo(folder) {
        if (typeof m_projectDetails !== "undefined" && m_projectDetails.exportWouldReplace(root.selectName, folder)) {
            exportReplaceBox.ask(folder, root.selectName)
            return
        }
        root.exportBtnClicked(folder)
    }

    ExportReplaceBox {
        id: exportReplaceBox
        objectName: "exportReplaceBox"
        onConfirmed: {
            root.record("点击 工程详情->导出->覆盖")
            root.exportBtnClicked(folder)
        }
    }

    width: parent && parent.width > 0 ? parent.width : 632
    height: 48
    color: GColor.bGray4

    Text {
        textFormat: Text.PlainText
        id: nameLabel
        objectName: "projectNameLabel"
        x: 16
        // The whole name where the bar has room; elided only where the buttons begin.
        width: Math.max(92, Math.min(implicitWidth, toolButtons.x - x - switchButton.width - 7 - 16))
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        text: root.qtr("工程:") + " " + root.projectName
        font.pixelSize: 14
        font.bold: true
        color: GColor.gray8
        elide: Text.ElideRight
        MouseArea {
            anchors.fill: parent
            onClicked: { root.record("点击 工程详情->工程名称"); namePopup.open() }
        }
        C.Popup {
            id: namePopup
            y: parent.height + 4
            padding: 8
            background: Rectangle { radius: 4; color: "white"; border.color: GColor.bGray4 }
            contentItem: Text { textFormat: Text.PlainText; text: root.projectName; font.pixelSize: 16; color: GColor.gray8 }
        }
    }
    GButtonIcon {
        id: switchButton
        objectName: "switchProjectButton"
        x: nameLabel.x + nameLabel.width + 7
        height: 28
        radius: 4
        anchors.verticalCenter: parent.verticalCenter
        style: styleSecondDary
        autoWidth: true
        iconW: 16
        iconH: 16
        fontSize: 12
        text: root.qtr("切换工程")
        iconSource: "qrc:/resource/switch.png"
        onClicked: {
            root.record("点击 工程详情->切换工程")
            m_projectDetails.sigGoBackProjectManage()
        }
    }

    Row {
        id: toolButtons
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        ToolButton {
            objectName: "detailsNewButton"
            visible: root.newBtnVisiable
            iconSize: 16
            fontSize: 14
            text: root.qtr("新建")
            iconSource: "qrc:/resource/new.png"
            onClicked: { root.record("点击 工程详情->新建"); root.newBtnClicked() }
        }
        ToolButton {
            objectName: "detailsOperateButton"
            visible: root.operateBtnVisible
            iconSize: 16
            fontSize: 14
            text: root.qtr("操作")
            iconSource: "qrc:/resource/operate.png"
            onClicked: { root.record("点击 工程详情->操作"); menu.open() }
            ToolMenu {
                id: menu
                objectName: "detailsOperateMenu"
                y: parent.height
                width: 120
                items: [root.qtr("复制"), root.qtr("粘贴"), root.qtr("重命名"), root.qtr("删除")]
                icons: ["qrc:/resource/copy.png", "qrc:/resource/paste.png", "qrc:/resource/rename.png", "qrc:/resource/delete.png"]
                enabledItems: [true, root.pasteBtnEnable, true, true]
                onTriggered: {
                    var names = ["复制", "粘贴", "重命名", "删除"]
                    root.record("点击 工程详情->操作->" + names[index])
                    if (index !== 1 && root.selectName === "") {
                        m_projectDetails.showNeedSelectRow()
                        return
                    }
                    if (index === 0) root.copyBtnClicked()
                    else if (index === 1) root.pasteBtnClicked()
                    else if (index === 2) root.renameBtnClicked()
                    else root.delBtnClicked()
                }
            }
        }
        ToolButton {
            objectName: "detailsImportButton"
            visible: root.importBtnVisible
            iconSize: 16
            fontSize: 14
            text: root.qtr("导入")
            iconSource: "qrc:/resource/import.png"
            onClicked: {
                root.record("点击 工程详情->导入")
                if (TPV.TP.isPendant) {
                    root.fileDialog(0, root.importFileDlgNameFilters, function (path) { root.importBtnClicked(path) })
                } else {
                    var path = _fileDialog.openFileDialog(root.qtr("选择文件"), "", root.importFileDlgNameFilters.join(" "))
                    if (path !== "")
                        root.importBtnClicked(path)
                }
            }
        }
        ToolButton {
            objectName: "detailsExportButton"
            visible: root.exportBtnVisible
            iconSize: 16
            fontSize: 14
            text: root.qtr("导出")
            iconSource: "qrc:/resource/export.png"
            onClicked: {
                root.record("点击 工程详情->导出")
                if (root.selectName === "") {
                    m_projectDetails.showNeedSelectRow()
                    return
                }
                if (TPV.TP.isPendant) {
                    root.fileDialog(1, [], function (folder) { root.exportTo(folder) })
                } else {
                    var folder = _fileDialog.openDirectoryDialog(root.qtr("选择导出文件夹"), "")
                    if (folder !== "")
                        root.exportTo(folder)
                }
            }
        }
        ToolButton {
            objectName: "detailsRefreshButton"
            visible: root.refreshBtnVisible
            iconSize: 16
            fontSize: 14
            text: root.qtr("刷新")
            iconSource: "qrc:/resource/refresh.png"
            onClicked: { root.record("点击 工程详情->刷新"); root.refreshBtnClicked() }
        }
    }
}
