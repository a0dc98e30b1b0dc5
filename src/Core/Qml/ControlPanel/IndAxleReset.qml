import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0

// Independent-axis dialog: every configured independent axis with its unit, name, whether
// its independent mode is active and its joint value; chosen axes are reset.
Popup {
    id: dialog

    property int indAxisNum: 0
    readonly property bool hasProxy: typeof _mechUnit !== "undefined" && _mechUnit
    readonly property var rows: d.rows

    function record(text) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(text)
    }
    function rebuild() {
        if (!hasProxy)
            return
        var datas = _mechUnit.getIndAxleDatas()
        if (datas.length === 0 || datas[0].length !== 4)
            return
        indAxisNum = datas.length
        var out = []
        for (var i = 0; i < datas.length; ++i)
            out.push({"mechName": datas[i][0], "axleName": datas[i][1], "isActive": datas[i][2],
                      "jPos": datas[i][3], "resetType": 0})
        d.rows = out
    }
    function setAll(choice) {
        var out = []
        for (var i = 0; i < d.rows.length; ++i) {
            var row = Object.assign({}, d.rows[i])
            row.resetType = choice
            out.push(row)
        }
        d.rows = out
    }
    function setChoice(row, choice) {
        var out = d.rows.slice()
        out[row] = Object.assign({}, out[row], {"resetType": choice})
        d.rows = out
    }
    function execute() {
        var types = []
        for (var i = 0; i < d.rows.length; ++i)
            types.push(d.rows[i].resetType)
        record(TR.qtr("点击【轴控制面板】-【独立轴复位】-【执行复位】"))
        if (hasProxy)
            _mechUnit.executeIndAxleReset(types)
        rebuild()
    }

    QtObject {
        id: d
        property var rows: []
        readonly property var widths: [157, 88, 150, 107, 170]
        readonly property var headers: ["机械单元", "轴名称", "独立轴是否已激活", "关节角", "复位方式"]
        readonly property var keys: ["mechName", "axleName", "isActive", "jPos"]
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 720
    height: 428
    modal: true
    padding: 0
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        radius: 8
        color: GColor.bGray1
    }

    Item {
        anchors.fill: parent
        Text {
            id: title
            x: 12
            y: 5
            height: 20
            text: TR.qtr("独立轴配置")
            font.pixelSize: 16
            color: GColor.gray8
        }
        GTextButton {
            objectName: "indAxisClose"
            x: table.x + table.width - width
            y: 5
            width: 20
            height: 20
            padding: 0
            icon.source: "qrc:/resource/close.png"
            onClicked: dialog.close()
        }

        Rectangle {
            id: table
            x: 24
            y: title.y + title.height + 16
            width: 672
            height: 312
            color: GColor.gray1
            border.color: GColor.bGray5
            clip: true
            Row {
                id: header
                Repeater {
                    model: 5
                    Rectangle {
                        width: d.widths[index]
                        height: 32
                        color: GColor.bGray3
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: TR.qtr(d.headers[index])
                            font.pixelSize: 14
                            color: GColor.gray8
                        }
                    }
                }
            }
            ListView {
                objectName: "indAxisRows"
                y: header.height
                width: parent.width
                height: parent.height - header.height
                model: d.rows
                interactive: contentHeight > height
                property bool handleWheel: true
                delegate: Row {
                    readonly property var row: modelData
                    readonly property int rowIndex: index
                    height: 40
                    Repeater {
                        model: 4
                        Text {
                            textFormat: Text.PlainText
                            width: d.widths[index]
                            height: 40
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: row[d.keys[index]]
                            font.pixelSize: 14
                            elide: Text.ElideRight
                            color: GColor.gray8
                        }
                    }
                    Item {
                        width: d.widths[4]
                        height: 40
                        GComboBox2 {
                            objectName: "resetChoice" + rowIndex
                            anchors.centerIn: parent
                            width: 150
                            height: 32
                            model: [TR.qtr("不复位"), TR.qtr("IndReset 0 short")]
                            currentIndex: row.resetType
                            onActivated: dialog.setChoice(rowIndex, index)
                        }
                    }
                }
            }
        }

        GMainButton {
            id: resetButton
            objectName: "indAxisExecute"
            x: table.x + table.width - width
            y: table.y + table.height + 16
            width: 90
            height: 32
            text: TR.qtr("执行复位")
            onClicked: dialog.execute()
        }
        GGeneralButton {
            objectName: "indAxisSelectAll"
            x: resetButton.x - 12 - width
            y: resetButton.y
            width: 80
            height: 32
            text: TR.qtr("全选")
            onClicked: {
                dialog.record(TR.qtr("点击 独立轴复位->全选"))
                dialog.setAll(1)
            }
        }
    }

    Connections {
        target: dialog.hasProxy ? _mechUnit : null
        function onSigResetCombox() { dialog.setAll(0) }
    }

    onOpened: {
        record(TR.qtr("进入独立轴复位页面"))
        rebuild()
    }
}
