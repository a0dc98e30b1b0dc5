import "../Common"

// The robot point files of the open project; a click opens the file's points.
FileListPage {
    objectName: "robotPointListPage"
    category: 1
    nameHeader: qtr("文件名")
    recordPrefix: "单击 位置点文件列表->行号"
    toolBar.newBtnVisiable: false
    toolBar.operateBtnVisible: false
    toolBar.importBtnVisible: false
    toolBar.exportBtnVisible: false
    onOpened: m_projectDetails.openRPosView(name)
}
