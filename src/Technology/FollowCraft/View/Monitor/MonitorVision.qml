import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV

// The vision tab of the conveyor monitor: which belt's camera reports the controller sends,
// the state of the one-to-many link and the reported positions as text.  It starts paused:
// the reports are kept by the monitor and shown once the operator asks for them.
Rectangle {
    id: root
    objectName: "monitorVisionTab"

    readonly property var monitor: typeof _followMonitor !== "undefined" ? _followMonitor : null
    property bool paused: true
    property bool initialised: false
    property var belts: []
    property var beltNumbers: []

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    function load() {
        var d = monitor.getMonitorVisionData()
        belts = d.MonitorBelts || []
        beltNumbers = d.MonitorBeltNumbers || []
        beltBox.currentIndex = d.CurrentMonitorBelt !== undefined ? d.CurrentMonitorBelt : -1
        var infos = d.ConnectInfos || []
        var rows = []
        for (var i = 0; i < infos.length; ++i)
            rows.push({ "ControlAddr": infos[i].ControlAddr, "RemoteAddr": infos[i].RemoteAddr,
                        "Status": infos[i].Status === true })
        linkModel.rows = rows
        initialised = true
    }
    // The stored reports of the belt behind the list entry, whole.
    function showStored() {
        var i = beltBox.currentIndex
        if (monitor && i >= 0 && i < beltNumbers.length)
            monitor.updateMonitorVisionInfoByBeltIndx(beltNumbers[i])
    }

    color: GColor.bGray1

    // Acts on changes of the tab's visibility only, also the one at creation.
    property bool shownState: false
    function syncShown() {
        if (!monitor || visible === shownState)
            return
        shownState = visible
        if (visible) {
            load()
        } else {
            if (initialised)
                monitor.setCurrentMonitorBelt(-1)
            initialised = false
        }
        monitor.setMonitorVision(visible)
    }
    onVisibleChanged: syncShown()
    Component.onCompleted: Qt.callLater(syncShown)

    Connections {
        target: root.monitor
        ignoreUnknownSignals: true
        function onRemoteDeveiceChanged(data) {
            if (linkModel.rowCount < 1)
                return
            var row = linkModel.getRow(0)
            linkModel.setRow(0, { "ControlAddr": row.ControlAddr, "RemoteAddr": data.RemoteAddr,
                                  "Status": data.Status === true })
        }
        function onMonitorVisionInfoChanged(info, updateAll) {
            if (root.paused)
                return
            var text = info.join("")
            if (updateAll)
                report.text = text
            else
                report.text += text
            scroll.updatePosition()
        }
    }

    Row {
        x: 12
        y: 12
        spacing: 12
        Text {
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: root.qtr("传送带")
            font.pixelSize: 16
            color: GColor.gray7
        }
        GComboBox2 {
            id: beltBox
            objectName: "visionBeltBox"
            width: 160
            height: 32
            model: root.belts
            enabled: root.belts.length > 0
            onActivated: {
                if (!root.initialised || !root.monitor)
                    return
                root.monitor.setCurrentMonitorBelt(index)
                root.showStored()
            }
        }
    }
    GGeneralButton {
        objectName: "visionPause"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        width: 88
        height: 32
        font.pixelSize: 14
        text: root.paused ? root.qtr("刷新") : root.qtr("暂停")
        onClicked: {
            root.record("点击 跟随工艺->视觉数据->" + text)
            root.paused = !root.paused
            if (!root.paused)
                root.showStored()
        }
    }

    GTableView {
        id: linkTable
        objectName: "linkTable"
        x: 12
        y: 56
        width: 768
        height: headerHeight + itemHeight
        headerHeight: 36
        itemHeight: 36
        fontPx: 14
        scrollType: TPV.TP.NO_SCROLL
        headerModel: TPV.GHeaderModel {
            TPV.GHeaderElement { name: root.qtr("控制器"); width: 280; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("远端设备"); width: 280; role: "Text" }
            TPV.GHeaderElement { name: root.qtr("连接状态"); width: 208; role: "ConnectStatus" }
        }
        tableModel: TableModel {
            id: linkModel
            TableModelColumn { display: "ControlAddr" }
            TableModelColumn { display: "RemoteAddr" }
            TableModelColumn { display: "Status" }
        }
    }

    Rectangle {
        x: 12
        y: linkTable.y + linkTable.height + 12
        width: parent.width - 24
        height: 200
        radius: 4
        color: GColor.gray1
        border.width: 1
        border.color: GColor.bGray5
        GScrollView {
            id: scroll
            objectName: "visionScroll"
            anchors.fill: parent
            anchors.margins: 1
            flickable: Flickable {
                interactive: false
                contentWidth: width
                contentHeight: report.contentHeight + 16
                TextEdit {
                    id: report
                    objectName: "visionReport"
                    x: 8
                    y: 8
                    width: parent.width - 32
                    readOnly: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 14
                    color: GColor.gray8
                    selectByMouse: false
                }
            }
        }
    }
}
