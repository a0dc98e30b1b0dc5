import "../Common"

// The joint point file of the open project: import and export, a click opens its points.
FileListPage {
    objectName: "jointPointListPage"
    category: 2
    nameHeader: qtr("文件名")
    recordPrefix: "单击 全局关节点位文件列表->查看数据"
    selectName: "JP.pts"
    toolBar.newBtnVisiable: false
    toolBar.operateBtnVisible: false
    toolBar.refreshBtnVisible: false
    toolBar.importFileDlgNameFilters: ["*.pts"]
    toolBar.onImportBtnClicked: { m_projectDetails.setCurSubIndex(2); m_projectDetails.doImport(path); refresh() }
    toolBar.onExportBtnClicked: {
        m_projectDetails.setCurSubIndex(2)
        m_projectDetails.doExport(m_projectDetails.jointPointFileName(), folder)
    }
    onOpened: m_projectDetails.openJPosView(m_projectDetails.jointPointFileName())
}
