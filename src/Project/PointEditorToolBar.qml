import QtQuick 2.14
import TPControls 1.0
import "Common"

// The tool bar over a point table (robot and joint points): move to the point, replace its
// position, add, locate, edit, and the operate menu.  Every click is recorded; what a button
// does is the table page's.
Rectangle {
    id: root
    objectName: "pointEditorToolBar"

    property bool hasRows: false
    property bool moveVisible: true
    property bool replaceVisible: true
    property bool addVisible: true
    property bool editVisible: true
    property bool operateVisible: true
    property bool newerController: false   // seven menu entries instead of four
    property bool copyEnabled: true
    property bool pasteEnabled: false
    property bool renameEnabled: true
    property bool deleteEnabled: true
    property bool toolWobjEnabled: true    // false on the joint point table
    property bool toolWobjShown: false
    property bool batchEnabled: true

    signal moveClicked()
    signal replaceClicked()
    signal addClicked()
    signal locateClicked()
    signal editClicked()
    signal copyClicked()
    signal pasteClicked()
    signal renameClicked()
    signal deleteClicked()
    signal toolWobjToggleClicked()
    signal toolWobjRefreshClicked()
    signal batchClicked()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function openMenu() { menu.open() }
    readonly property var menuTexts: {
        var t = [qtr("复制"), qtr("粘贴"), qtr("重命名"), qtr("删除")]
        if (newerController)
            t = t.concat([toolWobjShown ? qtr("隐藏工具工件") : qtr("显示工具工件"), qtr("刷新工具工件号"),
                          qtr("批量点位编辑")])
        return t
    }
    readonly property int menuItemCount: menuTexts.length

    height: 48
    color: GColor.bGray4

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        ToolButton {
            objectName: "pointMoveButton"
            visible: root.moveVisible
            enabled: root.hasRows
            iconSize: 16
            fontSize: 14
            text: root.qtr("运动到点")
            iconSource: "qrc:/resource/point_move.svg"
            onClicked: { root.record("点击 点位工具栏->" + text); root.moveClicked() }
        }
        ToolButton {
            objectName: "pointReplaceButton"
            visible: root.replaceVisible
            enabled: root.hasRows
            iconSize: 16
            fontSize: 14
            text: root.qtr("替换")
            iconSource: "qrc:/resource/point_replace.svg"
            onClicked: { root.record("点击 点位工具栏->" + text); root.replaceClicked() }
        }
        ToolButton {
            objectName: "pointAddButton"
            visible: root.addVisible
            iconSize: 16
            fontSize: 14
            text: root.qtr("新增点")
            iconSource: "qrc:/resource/point_add.svg"
            onClicked: { root.record("点击 点位工具栏->" + text); root.addClicked() }
        }
        ToolButton {
            objectName: "pointLocateButton"
            enabled: root.hasRows
            iconSize: 16
            fontSize: 14
            text: root.qtr("定位")
            iconSource: "qrc:/resource/point_locate.svg"
            onClicked: { root.record("点击 点位工具栏->" + text); root.locateClicked() }
        }
        ToolButton {
            objectName: "pointEditButton"
            visible: root.editVisible
            enabled: root.hasRows
            iconSize: 16
            fontSize: 14
            text: root.qtr("编辑")
            iconSource: "qrc:/resource/point_edit.svg"
            onClicked: { root.record("点击 点位工具栏->" + text); root.editClicked() }
        }
        ToolButton {
            id: operateButton
            objectName: "pointOperateButton"
            visible: root.operateVisible
            enabled: root.hasRows
            iconSize: 16
            fontSize: 14
            text: root.qtr("操作")
            iconSource: "qrc:/resource/operate.png"
            onClicked: { root.record("点击 点位工具栏->" + text); menu.open() }
            ToolMenu {
                id: menu
                objectName: "pointOperateMenu"
                y: parent.height
                x: parent.width - width
                width: 150
                items: root.menuTexts
                icons: ["qrc:/resource/copy.png", "qrc:/resource/paste.png", "qrc:/resource/rename.png",
                        "qrc:/resource/point_delete.svg", "qrc:/resource/point_tool.svg",
                        "qrc:/resource/refresh.png", "qrc:/resource/point_batch.svg"]
                enabledItems: [root.copyEnabled, root.pasteEnabled, root.renameEnabled, root.deleteEnabled,
                               root.toolWobjEnabled, root.toolWobjEnabled && root.toolWobjShown, root.batchEnabled]
                onTriggered: {
                    root.record("点击 点位工具栏->操作->" + root.menuTexts[index])
                    switch (index) {
                    case 0: root.copyClicked(); break
                    case 1: root.pasteClicked(); break
                    case 2: root.renameClicked(); break
                    case 3: root.deleteClicked(); break
                    case 4: root.toolWobjToggleClicked(); break
                    case 5: root.toolWobjRefreshClicked(); break
                    case 6: root.batchClicked(); break
                    }
                }
            }
        }
    }
}
