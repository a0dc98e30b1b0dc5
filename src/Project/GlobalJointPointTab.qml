import QtQuick 2.14
import TPControls 1.0
import TPSingleton 1.0
import "JointPoint"

// The joint point file "JP.pts" in one fixed tab over the project details: its table, save
// and close.  Closing with unsaved edits asks first; a failed save keeps the page open.
Rectangle {
    id: root
    objectName: "jointPointTabPage"

    property bool saving: false
    property bool saveVisible: true
    // Counts the editor's changes of the unsaved-edits flag; the tab's mark reads it.
    property int modifiedTick: 0
    readonly property string fileName: "JP.pts"
    readonly property alias pointEditor: pointEditor
    readonly property alias closeBox: closeBox

    signal sigClosed()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function waiting(text) { Singleton.sigWaiting(text === "" ? "" : qtr(text)) }
    function editorMode() { return typeof _editor !== "undefined" && _editor ? _editor.getRunMode() : 0 }
    function save() {
        record("点击 全局关节点位->保存")
        saving = true
        waiting("正在保存")
        var ok = m_jointPointEditor.savePoints()
        waiting("")
        saving = false
        return ok
    }
    function finishClose() {
        pointEditor.movePanel.close()
        m_jointPointEditor.setModifyState(false)
        visible = false
        sigClosed()
    }
    function requestClose() {
        record("点击 全局关节点位->关闭")
        if (m_jointPointEditor.isModified()) {
            closeBox.open()
            return
        }
        finishClose()
    }

    color: "white"
    visible: false
    onVisibleChanged: if (visible) saveVisible = editorMode() === 0

    Connections {
        target: m_jointPointEditor
        function onModifiedChanged() { root.modifiedTick++ }
    }
    Connections {
        target: typeof _editor !== "undefined" ? _editor : null
        ignoreUnknownSignals: true
        function onSigRunModeChanged(mode) { root.saveVisible = mode === 0 }
    }

    MouseArea { anchors.fill: parent }

    Rectangle {
        id: top
        width: parent.width
        height: 48
        color: GColor.gray1
        Rectangle {
            objectName: "jointPointTab"
            // The file holds edits not yet on the controller: "*" before its name.
            readonly property bool modified: root.modifiedTick >= 0 && m_jointPointEditor.isModified()
            x: 8
            width: 125
            height: parent.height
            color: "white"
            border.color: GColor.bGray4
            Text {
                textFormat: Text.PlainText
                x: 10
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: (parent.modified ? "*" : "") + root.fileName
                font.pixelSize: 14
                font.bold: true
                color: GColor.brandColor10
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 3; color: GColor.brandColor10 }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            GButton {
                objectName: "jointPointSaveButton"
                visible: root.saveVisible
                enabled: !root.saving
                width: 84
                height: 34
                style: styleMain
                text: root.qtr("保存")
                onClicked: root.save()
            }
            GButton {
                objectName: "jointPointCloseButton"
                width: 84
                height: 34
                text: root.qtr("关闭")
                onClicked: root.requestClose()
            }
        }
    }

    JointPointEditor {
        id: pointEditor
        y: top.height
        width: parent.width
        height: parent.height - top.height
        pointFileName: root.fileName
    }

    GMessageBox {
        id: closeBox
        objectName: "jointPointCloseBox"
        title: root.qtr("提示")
        content1: root.qtr("文件已修改，是否保存?")
        content2: root.qtr("取消将会丢失已修改的内容")
        level: level_Warning
        type: type_Ok
        onClosed: {
            if (btnId === close_Btn)
                return   // the close mark decides nothing: the edits stay, the page stays open
            if (btnId === ok_Btn) {
                if (!root.save())
                    return   // the edits and the modified flag stay
            } else {
                m_jointPointEditor.closePointFile(root.fileName, false)
            }
            root.finishClose()
        }
    }
}
