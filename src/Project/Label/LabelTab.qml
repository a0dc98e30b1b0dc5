import QtQuick 2.14
import QtQuick.Layouts 1.14
import TPControls 1.0

// The label tables of the open project in seven tabs.  Edits go into the controller
// library's loaded table; "保存" saves and downloads them.  Closing with edits not saved
// asks whether to save them, drop them, or stay; leaving the page by any other road keeps them.
Rectangle {
    id: root
    objectName: "labelTabPage"
    property alias currentTab: tabs.currentIndex
    property bool saving: false
    readonly property var views: [inView, outView, adView, daView, bView, rView, dView]
    signal closeRequested()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function rebuildShown() { var v = views[tabs.currentIndex]; if (v) v.rebuild() }
    function cellEdited(view, row, column, text) {
        if (column === 1 && text !== "" && m_labelEditor.isLabelExisted(text)) {
            m_labelEditor.showLabelExisted()
            view.rebuild()
            return
        }
        if (!view.modify(row, column, text))
            view.rebuild()
    }
    function save() {
        record("点击 全局标签->保存")
        saving = true
        var ok = m_labelEditor.saveAllLabels()
        saving = false
        rebuildShown()
        return ok
    }
    function requestClose() {
        record("点击 全局标签->关闭")
        if (m_labelEditor.modified)
            closeBox.open()
        else
            closeRequested()
    }
    function reload() {
        if (m_labelEditor.readAllLabels())
            rebuildShown()
    }
    // Shown again: edits not saved yet stay (the page may have been left by any road, not
    // only 关闭); only a table that holds nothing of the operator's is read afresh.  When the
    // project itself reports no change, the edits are gone (another project was opened or it
    // was read again), and the controller's table is read.
    function showAgain() {
        if (m_labelEditor.modified && m_projectDetails.isModified())
            rebuildShown()
        else
            reload()
    }

    color: "white"
    onVisibleChanged: if (visible) showAgain()
    Component.onCompleted: if (visible) showAgain()

    MouseArea { anchors.fill: parent }   // nothing reaches the page below

    GTabBar {
        id: tabs
        objectName: "labelTabs"
        x: 10
        height: 44
        width: parent.width - 240
        titleList: ["IN", "OUT", "AD", "DA", "B", "R", "D"]
        itemWidth: 80
        isAutoWidth: false
    }
    Row {
        anchors { right: parent.right; rightMargin: 10; top: parent.top; topMargin: 4 }
        spacing: 10
        GButton {
            objectName: "labelSaveButton"
            width: 100; height: 36
            style: styleMain
            text: root.qtr("保存")
            enabled: !root.saving
            onClicked: root.save()
        }
        GButton {
            objectName: "labelCloseButton"
            width: 100; height: 36
            text: root.qtr("关闭")
            onClicked: root.requestClose()
        }
    }
    Text {
        objectName: "labelModifiedHint"
        anchors { right: parent.right; rightMargin: 12; bottom: parent.bottom; bottomMargin: 4 }
        visible: m_labelEditor.modified
        text: root.qtr("有未保存的修改")
        color: "#d07000"
        font.pixelSize: 14
    }

    StackLayout {
        id: stack
        anchors { top: tabs.bottom; topMargin: 6; left: parent.left; leftMargin: 10; right: parent.right
                  rightMargin: 10; bottom: parent.bottom; bottomMargin: 24 }
        currentIndex: tabs.currentIndex
        IoDataList { id: inView; objectName: "inView"; direction: 0; onEdited: root.cellEdited(inView, row, column, text) }
        IoDataList { id: outView; objectName: "outView"; direction: 1; onEdited: root.cellEdited(outView, row, column, text) }
        AdDaDataList { id: adView; objectName: "adView"; labelType: 7; onEdited: root.cellEdited(adView, row, column, text) }
        AdDaDataList { id: daView; objectName: "daView"; labelType: 6; onEdited: root.cellEdited(daView, row, column, text) }
        LabelDataList {
            id: bView; objectName: "bView"
            property int labelType: 8
            function rebuild() { fill(m_labelEditor.getInitOtherItems(labelType), m_labelEditor.getOtherItems(labelType), 0) }
            function modify(row, column, text) {
                return column === 1 ? m_labelEditor.modifyOtherItemLabel(labelType, text, row)
                                    : m_labelEditor.modifyOtherItemDescription(labelType, text, row)
            }
            onVisibleChanged: if (visible) rebuild()
            onEdited: root.cellEdited(bView, row, column, text)
        }
        LabelDataList {
            id: rView; objectName: "rView"
            property int labelType: 9
            function rebuild() { fill(m_labelEditor.getInitOtherItems(labelType), m_labelEditor.getOtherItems(labelType), 0) }
            function modify(row, column, text) {
                return column === 1 ? m_labelEditor.modifyOtherItemLabel(labelType, text, row)
                                    : m_labelEditor.modifyOtherItemDescription(labelType, text, row)
            }
            onVisibleChanged: if (visible) rebuild()
            onEdited: root.cellEdited(rView, row, column, text)
        }
        LabelDataList {
            id: dView; objectName: "dView"
            property int labelType: 10
            function rebuild() { fill(m_labelEditor.getInitOtherItems(labelType), m_labelEditor.getOtherItems(labelType), 0) }
            function modify(row, column, text) {
                return column === 1 ? m_labelEditor.modifyOtherItemLabel(labelType, text, row)
                                    : m_labelEditor.modifyOtherItemDescription(labelType, text, row)
            }
            onVisibleChanged: if (visible) rebuild()
            onEdited: root.cellEdited(dView, row, column, text)
        }
    }

    GMessageBox {
        id: closeBox
        objectName: "labelCloseBox"
        title: root.qtr("提示")
        content1: root.qtr("标签有未保存的修改，是否保存?")
        content2: root.qtr("不保存将丢失这些修改")
        level: level_Warning
        type: type_ThreeButton
        firstButtonText: root.qtr("保存")
        secondButtonText: root.qtr("不保存")
        thirdButtonText: root.qtr("取消")
        onClosed: {
            if (btnId === first_Btn) {
                root.record("点击 全局标签->关闭->保存")
                if (root.save())
                    root.closeRequested()
            } else if (btnId === second_Btn) {
                root.record("点击 全局标签->关闭->不保存")
                m_labelEditor.readAllLabels()   // back to the controller's labels
                root.closeRequested()
            }
        }
    }
}
