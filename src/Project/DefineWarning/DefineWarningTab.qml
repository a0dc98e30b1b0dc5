import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPControls 1.0

// The user-defined warning texts of the open project: number and text, the text editable.
// Every accepted edit is saved and downloaded at once; a refused or failed one is undone so
// that the table always shows what the controller holds.
Rectangle {
    id: root
    objectName: "warningTabPage"
    property var texts: []
    signal closeRequested()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    // A text refused stands until an edit is saved.
    function tip(message) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.raiseTip(0, 3, message, "warningEdit")
    }
    function refill() { texts = m_defineWarningEditor.getWarnings() }
    // What the controller holds for a row: a cell shows this, never a refused or failed text.
    function shownText(row) { return row >= 0 && row < texts.length ? String(texts[row]) : "" }
    function reload() {
        if (m_defineWarningEditor.readWarnings() !== 0) {
            texts = []
            readFailedBox.open()
            return
        }
        refill()
    }
    function edit(row, text) {
        record("输入 用户自定义报警->编辑内容" + text)
        var old = m_defineWarningEditor.getWarnings()
        var previous = row >= 0 && row < old.length ? old[row] : ""
        var why = m_defineWarningEditor.isWarningValid(text)
        if (why !== "") {
            refill()
            tip(why)
            return
        }
        if (m_defineWarningEditor.modifyWarning(row, text) !== 0) {
            refill()
            return
        }
        if (m_defineWarningEditor.saveWarnings() !== 0)
            m_defineWarningEditor.modifyWarning(row, previous)
        else if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.withdraw("warningEdit")
        refill()   // also after a failed save: the previous text is shown again
    }

    color: "white"
    onVisibleChanged: if (visible) reload()
    Component.onCompleted: if (visible) reload()

    MouseArea { anchors.fill: parent }

    GTabBar {
        id: tabs
        x: 10
        height: 44
        width: 200
        titleList: [qtr("自定义报警")]
        itemWidth: 171
        isAutoWidth: false
    }
    GButton {
        objectName: "warningCloseButton"
        anchors { right: parent.right; rightMargin: 10; top: parent.top; topMargin: 4 }
        width: 100; height: 36
        text: root.qtr("关闭")
        onClicked: {
            root.record("点击 用户自定义报警->关闭")
            root.closeRequested()
        }
    }

    Rectangle {
        id: table
        anchors { top: tabs.bottom; topMargin: 6; left: parent.left; leftMargin: 10; right: parent.right
                  rightMargin: 10; bottom: parent.bottom; bottomMargin: 10 }
        border.color: "#d0d0d0"
        Row {
            id: header
            height: 36
            Repeater {
                model: [root.qtr("标号"), root.qtr("信息")]
                Rectangle {
                    width: index === 0 ? 90 : table.width - 90
                    height: header.height
                    color: "#eef1f6"
                    Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: modelData; font.pixelSize: 15; font.bold: true }
                }
            }
        }
        ListView {
            id: list
            objectName: "warningRows"
            anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            clip: true
            model: root.texts
            boundsBehavior: Flickable.StopAtBounds
            QQC2.ScrollBar.vertical: QQC2.ScrollBar { policy: QQC2.ScrollBar.AsNeeded }
            delegate: Row {
                id: rowItem
                readonly property int rowIndex: index
                height: 38
                Rectangle {
                    width: 90; height: parent.height
                    color: index % 2 ? "#f8f8f8" : "white"
                    Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: rowItem.rowIndex; font.pixelSize: 15 }
                }
                QQC2.TextField {
                    objectName: "warningCell"
                    width: table.width - 90
                    height: 38
                    font.pixelSize: 15
                    text: root.shownText(rowItem.rowIndex)
                    selectByMouse: true
                    background: Rectangle { color: parent.activeFocus ? "#fff8e0" : "transparent"; border.color: "#e0e0e0" }
                    onEditingFinished: {
                        if (text === root.shownText(rowItem.rowIndex))
                            return
                        root.edit(rowItem.rowIndex, text)
                        // A refill with equal texts changes nothing the cell is bound to, so
                        // the typed text would stay: the cell takes the controller's text again.
                        text = Qt.binding(function () { return root.shownText(rowItem.rowIndex) })
                    }
                }
            }
        }
    }

    GMessageBox {
        id: readFailedBox
        objectName: "warningReadFailedBox"
        title: root.qtr("提示")
        content1: root.qtr("读取用户自定义报警数据失败！")
        level: level_Failure
        type: type_OnlyOk
    }
}
