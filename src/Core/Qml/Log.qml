import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.12
import TPControls 1.0
import "qrc:/Qml/uidef.js" as DEF

// The log page: the alarm log and the operation log, newest on top, and their clearing.
Rectangle {
    id: root
    objectName: "logPage"

    readonly property var logNames: [TR.qtr("报警日志"), TR.qtr("操作日志")]
    property alias currentIndex: typeBox.currentIndex
    property var models: [alarmModel, operationModel]

    // The holder hides the page.
    signal sigGoBack()

    function record(text) { _log.recordOperation(text) }
    function refresh() {
        var model = models[currentIndex]
        model.clear()
        var lists = _log.getLogList(currentIndex, 0, 1000)
        if (!lists || lists.length !== 2 || lists[0].length !== lists[1].length)
            return
        for (var i = 0; i < lists[0].length; ++i)
            model.append({describe: lists[0][i], time: lists[1][i]})
    }

    width: DEF.SCREEN_W
    height: DEF.SCREEN_H - DEF.HEADER_H
    color: GColor.bGray1

    function shownChanged() {
        if (visible) {
            _log.setVisible(true)
            _log.setCurrentLogType(currentIndex)
            refresh()
        } else {
            _log.setVisible(false)
        }
    }
    onVisibleChanged: shownChanged()
    // Made when it first shows.
    Component.onCompleted: if (visible) shownChanged()

    component LogTab: Item {
        id: tab
        property var tabModel
        property string listName
        property string emptyName
        Rectangle {
            id: header
            width: parent.width
            height: 32
            color: GColor.bGray3
            visible: tab.tabModel.count > 0
            Text { x: 12; width: 400; anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("日志事件"); font.pixelSize: 14; font.weight: Font.Medium; color: GColor.gray8 }
            Text { x: 412; width: 356; anchors.verticalCenter: parent.verticalCenter; text: TR.qtr("时间"); font.pixelSize: 14; font.weight: Font.Medium; color: GColor.gray8 }
        }
        ListView {
            objectName: tab.listName
            anchors.top: header.bottom
            width: parent.width
            height: parent.height - header.height
            clip: true
            visible: tab.tabModel.count > 0
            model: tab.tabModel
            property bool handleWheel: true
            delegate: Rectangle {
                width: ListView.view.width
                height: 32
                color: index % 2 ? GColor.bGray2 : GColor.bGray1
                Text { textFormat: Text.PlainText; x: 12; width: 392; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: describe; font.pixelSize: 14; color: GColor.gray8 }
                Text { textFormat: Text.PlainText; x: 412; width: 356; anchors.verticalCenter: parent.verticalCenter; text: time; font.pixelSize: 14; color: GColor.gray7 }
            }
        }
        Column {
            objectName: tab.emptyName
            anchors.centerIn: parent
            visible: tab.tabModel.count === 0
            spacing: 8
            Image { width: 140; height: 112; source: "qrc:/resource/no_info.png" }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: TR.qtr("暂无日志"); color: GColor.gray6; font.pixelSize: 14 }
        }
    }

    ListModel { id: alarmModel }
    ListModel { id: operationModel }

    MouseArea { anchors.fill: parent; onWheel: wheel.accepted = true }

    Rectangle {
        id: toolBar
        width: parent.width
        height: 48
        color: GColor.grayB3
        GButtonIcon {
            objectName: "logBack"
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            iconW: 20
            iconH: 20
            fontSize: 16
            text: TR.qtr("日志")
            iconSource: ":/../../resource/left_arrow.png"
            bgColor: "transparent"
            onClicked: {
                root.record(TR.qtr("日志->返回"))
                root.sigGoBack()
            }
        }
        GButtonIcon {
            objectName: "logClear"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 80
            iconW: 20
            iconH: 20
            text: TR.qtr("清空")
            iconSource: ":/../../resource/delete.png"
            onClicked: {
                root.record(TR.qtr("清空") + root.logNames[root.currentIndex])
                if (_log.checkLogClearPermission() !== 0)
                    return
                confirmBox.openWith(TR.qtr("提示"),
                                    root.currentIndex === 0 ? TR.qtr("确认清除报警日志?") : TR.qtr("确认清除操作日志?"),
                                    TR.qtr("删除后不可恢复"), confirmBox.level_Warning, confirmBox.type_Delete)
            }
        }
    }

    GComboBox {
        id: typeBox
        objectName: "logType"
        x: 16
        y: toolBar.height + 8
        width: 160
        height: 32
        model: root.logNames
        currentIndex: 0
        onActivated: {
            _log.setCurrentLogType(currentIndex)
            root.refresh()
        }
    }

    StackLayout {
        id: tabs
        x: 16
        y: typeBox.y + typeBox.height + 8
        width: parent.width - 32
        height: parent.height - y - 8
        currentIndex: typeBox.currentIndex

        LogTab { tabModel: alarmModel; listName: "alarmList"; emptyName: "alarmEmpty" }
        LogTab { tabModel: operationModel; listName: "operationList"; emptyName: "operationEmpty" }
    }

    GMessageBox {
        id: confirmBox
        objectName: "logClearBox"
        onClosed: {
            if (btnId !== delete_Btn)
                return
            if (_log.clearLog(root.currentIndex, 0, 0) === 0)
                root.models[root.currentIndex].clear()
            root.refresh()
        }
    }

    Connections {
        target: _log
        function onSigAddOperation(timeStr, describe) {
            if (root.visible && root.currentIndex === 1)
                operationModel.insert(0, {describe: describe, time: timeStr})
        }
        function onSigAddWarning(describe, timeStr) {
            if (root.visible && root.currentIndex === 0)
                alarmModel.insert(0, {describe: describe, time: timeStr})
        }
        function onRemoveEndOperation() {
            var model = root.models[root.currentIndex]
            if (model.count > 0)
                model.remove(model.count - 1)
        }
    }
}
