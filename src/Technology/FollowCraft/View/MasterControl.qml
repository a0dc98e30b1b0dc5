import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV

// The master's page of a shared camera: this controller's server address, the member count,
// and the state of each slave position, refreshed on every connection event while shown.
Rectangle {
    id: root
    objectName: "masterControlPage"

    readonly property var follow: typeof _follow !== "undefined" ? _follow : null
    property var info: ({ "Index": 0, "IpAddr": "0.0.0.0:0", "PartNum": 0, "ConnectStatus": [] })

    signal sigClose()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }

    function load() {
        if (!follow || typeof follow.getParam !== "function")
            return
        var m = follow.getParam(14)
        if (m)
            show(m)
    }
    function show(m) {
        info = m
        var rows = []
        var list = m["ConnectStatus"] || []
        for (var i = 0; i < list.length; ++i)
            rows.push({ "Index": list[i]["Index"], "ControlAddr": String(list[i]["ControlAddr"]),
                        "RemoteAddr": String(list[i]["RemoteAddr"]), "Status": list[i]["Status"] === true })
        slaveModel.rows = rows
    }

    width: 800
    height: 404
    color: "white"

    onVisibleChanged: {
        if (visible)
            load()
        if (follow)
            follow.setMasterConnectMonitor(visible)
    }
    Component.onCompleted: if (visible) { load(); if (follow) follow.setMasterConnectMonitor(true) }

    Connections {
        target: root.follow
        ignoreUnknownSignals: true
        function onSigMasterConnectInfoChanged() { if (root.visible) root.load() }
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 40
        color: GColor.bGray2
        Text {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.qtr("传送带") + root.info["Index"] + root.qtr("：主控")
            font.pixelSize: 18
            font.bold: true
            color: GColor.bGray10
        }
        GButton {
            objectName: "masterCloseButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            height: 30
            text: root.qtr("关闭")
            onClicked: { root.record("点击 跟随工艺->主控->关闭"); root.sigClose() }
        }
    }

    Column {
        x: 16
        y: titleBar.height + 10
        width: parent.width - 32
        spacing: 8

        Text { text: root.qtr("主控设定"); font.pixelSize: 16; font.bold: true; color: GColor.bGray10 }
        Row {
            spacing: 40
            leftPadding: 16
            Text { textFormat: Text.PlainText; objectName: "masterAddress"; text: root.qtr("主控IP：") + root.info["IpAddr"]; font.pixelSize: 16; color: GColor.bGray10 }
            Text { textFormat: Text.PlainText; text: root.qtr("成员索引：") + 1; font.pixelSize: 16; color: GColor.bGray10 }
            Text { textFormat: Text.PlainText; objectName: "masterMembers"; text: root.qtr("成员数量：") + root.info["PartNum"]; font.pixelSize: 16; color: GColor.bGray10 }
        }
        Item {
            width: parent.width
            height: 36
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.qtr("主从连接状态监控")
                font.pixelSize: 16
                font.bold: true
                color: GColor.bGray10
            }
            GButton {
                objectName: "disconnectAllButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 140
                height: 32
                text: root.qtr("断开所有连接")
                onClicked: {
                    root.record("点击 跟随工艺->主控->断开所有连接")
                    if (root.follow)
                        root.follow.disconnectAllSlave()
                }
            }
        }
        Item {
            width: parent.width
            height: 200
            GTableView {
                id: table
                objectName: "masterSlaveTable"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 768
                height: 200
                scrollType: TPV.TP.NO_SCROLL
                headerModel: TPV.GHeaderModel {
                    TPV.GHeaderElement { name: root.qtr("从机索引"); width: 120; role: "Text" }
                    TPV.GHeaderElement { name: root.qtr("控制器"); width: 278; role: "TruncateText" }
                    TPV.GHeaderElement { name: root.qtr("远端设备"); width: 170; role: "TruncateText" }
                    TPV.GHeaderElement { name: root.qtr("连接状态"); width: 200; role: "ConnectStatus" }
                }
                tableModel: TableModel {
                    id: slaveModel
                    TableModelColumn { display: "Index" }
                    TableModelColumn { display: "ControlAddr" }
                    TableModelColumn { display: "RemoteAddr" }
                    TableModelColumn { display: "Status" }
                }
            }
        }
    }
}
