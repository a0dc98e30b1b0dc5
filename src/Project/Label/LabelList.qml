import "../Common"

// The label tables of the open project; a click opens the label tab at that table.
FileListPage {
    objectName: "labelListPage"
    category: 3
    nameHeader: qtr("标签")
    recordPrefix: "单击 全局标签列表->行号"
    toolBar.newBtnVisiable: false
    toolBar.operateBtnVisible: false
    toolBar.importBtnVisible: false
    toolBar.exportBtnVisible: false
    toolBar.refreshBtnVisible: false
    onOpened: m_projectDetails.sigOpenLabelView(row)
}
