import "../Common"

// The user-defined warnings of the open project; a click opens the warning tab.
FileListPage {
    objectName: "defineWarningListPage"
    category: 4
    nameHeader: qtr("文件名")
    // The controller names its one warning file "UserDefineWarning"; the operator knows it
    // by the page's name.
    displayName: function (name) { return name === "UserDefineWarning" ? qtr("自定义报警") : name }
    recordPrefix: "单击 用户自定义报警文件列表->行号"
    toolBar.newBtnVisiable: false
    toolBar.operateBtnVisible: false
    toolBar.importBtnVisible: false
    toolBar.exportBtnVisible: false
    toolBar.refreshBtnVisible: false
    onOpened: m_projectDetails.sigOpenDefineWarningView()
}
