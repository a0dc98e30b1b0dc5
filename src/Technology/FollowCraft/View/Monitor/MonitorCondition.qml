import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV

// The working-data tab of the conveyor monitor: encoder position, speed, detected and lost
// workpieces of one belt and the queue waiting to be picked, refreshed every second while
// the tab is shown and not paused.
Rectangle {
    id: root
    objectName: "monitorConditionTab"

    readonly property var monitor: typeof _followMonitor !== "undefined" ? _followMonitor : null
    property bool paused: false
    property var belts: []
    readonly property bool disc: monitor !== null && monitor.beltType === 1

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    function update(data) {
        if (!data)
            return
        if (data.i64EncoderPos !== undefined)
            encoderLine.value = String(data.i64EncoderPos)
        if (data.dBeltSpeed !== undefined)
            speedLine.value = data.dBeltSpeed
        if (data.i16WorkpieceNum !== undefined)
            detectedLine.value = String(data.i16WorkpieceNum)
        if (data.i32WorkpieceBeyoundBoundaryNum !== undefined)
            beyondLine.value = String(data.i32WorkpieceBeyoundBoundaryNum)
        if (data.datas !== undefined) {
            var rows = []
            for (var i = 0; i < data.datas.length; ++i) {
                var r = data.datas[i]
                rows.push({ "number": r[0], "type": r[1], "dist": r[2], "pos": r[3] })
            }
            queueModel.clear()
            queueModel.rows = rows
        }
    }
    // The belt list as the monitor has it now; the shown belt stays when it is still listed.
    function takeBelts() {
        if (!monitor)
            return
        belts = monitor.beltList
        var at = belts.indexOf(String(monitor.beltIndex))
        if (belts.length === 0) {
            monitor.beltIndex = -1
        } else if (at < 0) {
            at = 0
            monitor.beltIndex = Number(belts[0])
        }
        beltBox.currentIndex = at
    }

    color: GColor.bGray1

    // Acts on changes of the tab's visibility only, also the one at creation.
    property bool shownState: false
    function syncShown() {
        if (!monitor || visible === shownState)
            return
        shownState = visible
        if (visible) {
            takeBelts()
            if (!paused)
                monitor.setRefresh(true)
        } else {
            monitor.setRefresh(false)
        }
    }
    onVisibleChanged: syncShown()
    Component.onCompleted: Qt.callLater(syncShown)

    Connections {
        target: root.monitor
        ignoreUnknownSignals: true
        function onSigMonitorDataChanged(data) { root.update(data) }
    }

    Column {
        x: 12
        y: 16
        spacing: 12
        MonitorLine {
            id: encoderLine
            objectName: "encoderLine"
            label: root.qtr("编码器位置")
            unit: "pulse"
            valueWidth: 136
        }
        MonitorLine {
            id: speedLine
            objectName: "speedLine"
            label: root.qtr("传送带速度")
            unit: "mm/s"
            value: "0.000"
            valueWidth: 136
        }
    }
    Column {
        x: 316
        y: 16
        spacing: 12
        MonitorLine {
            id: detectedLine
            objectName: "detectedLine"
            label: root.qtr("工件检测数")
            unitWidth: 0
            valueWidth: 104
            buttonText: root.paused ? root.qtr("刷新") : root.qtr("暂停")
            onClicked: {
                root.record("点击 跟随工艺->监控->" + buttonText)
                root.paused = !root.paused
                if (root.monitor)
                    root.monitor.setRefresh(!root.paused)
            }
        }
        MonitorLine {
            id: beyondLine
            objectName: "beyondLine"
            label: root.qtr("工件越界数")
            unitWidth: 0
            valueWidth: 104
            buttonText: root.qtr("重新计数")
            onClicked: {
                root.record("点击 跟随工艺->工况数据->重新计数")
                if (root.monitor)
                    root.monitor.recount()
            }
        }
    }
    Column {
        x: parent.width - width - 12
        y: 16
        spacing: 12
        width: 120
        Text {
            width: parent.width
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: root.qtr("传送带编号")
            font.pixelSize: 16
            color: GColor.gray7
        }
        GComboBox2 {
            id: beltBox
            objectName: "beltBox"
            width: parent.width
            height: 32
            model: root.belts
            enabled: root.belts.length > 0
            onActivated: if (root.monitor) root.monitor.beltIndex = Number(root.belts[index])
        }
    }

    Rectangle {
        id: rule
        x: 12
        y: 104
        width: parent.width - 24
        height: 1
        color: GColor.bGray5
    }
    Text {
        id: queueTitle
        x: 12
        y: rule.y + 8
        height: 28
        verticalAlignment: Text.AlignVCenter
        text: root.qtr("待抓取队列")
        font.pixelSize: 16
        font.weight: Font.Medium
        color: GColor.gray8
    }
    GTableView {
        id: queue
        objectName: "queueTable"
        x: 12
        y: queueTitle.y + queueTitle.height + 4
        width: parent.width - 24
        height: parent.height - y - 8
        itemHeight: 36
        headerHeight: 36
        fontPx: 14
        headerModel: root.disc ? discHeader : lineHeader
        tableModel: TableModel {
            id: queueModel
            TableModelColumn { display: "number" }
            TableModelColumn { display: "type" }
            TableModelColumn { display: "dist" }
            TableModelColumn { display: "pos" }
        }
    }
    TPV.GHeaderModel {
        id: lineHeader
        TPV.GHeaderElement { name: root.qtr("工件号"); width: 100; role: "Text" }
        TPV.GHeaderElement { name: root.qtr("工件类型"); width: 100; role: "Text" }
        TPV.GHeaderElement { name: root.qtr("工件距离(mm)"); width: 200; role: "Text" }
        TPV.GHeaderElement { name: root.qtr("工件坐标") + "(x,y,θ)"; width: 468; role: "Text"; stretch: 1 }
    }
    TPV.GHeaderModel {
        id: discHeader
        TPV.GHeaderElement { name: root.qtr("工件号"); width: 100; role: "Text" }
        TPV.GHeaderElement { name: root.qtr("工件类型"); width: 100; role: "Text" }
        TPV.GHeaderElement { name: root.qtr("工件距离(°)"); width: 200; role: "Text" }
        TPV.GHeaderElement { name: root.qtr("工件坐标") + "(x,y,θ)"; width: 468; role: "Text"; stretch: 1 }
    }
}
