import QtQuick 2.14
import Qt.labs.qmlmodels 1.0
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Wizard page of the vision points: the nine calibration points as the camera reports them
// (triggered and read here, or typed in), and the belt position at which the camera took
// its picture.
BasePage {
    id: root
    objectName: "detectSettingVisionPointPage"
    pageId: 6

    readonly property var follow: typeof _follow !== "undefined" ? _follow : null
    property int dataType: follow && follow.dataType !== undefined ? follow.dataType : 1
    property string beltPosForVision: "0"
    readonly property bool tableEnabled: visible && dataType !== 0

    signal sigOpenSubPage(int index)


    readonly property var cellKeyboard: ({
        "keyboardHints": TPV.TP.KbDigits,
        "validator": { "type": "Double", "bottom": -9999999.999, "top": 9999999.999, "decimals": 3 }
    })

    function emptyRows() {
        var rows = []
        for (var i = 0; i < 9; ++i)
            rows.push({ "index": i + 1, "x": "0.000", "y": "0.000", "kb": cellKeyboard })
        return rows
    }
    // Fills rows 1 to 9 from nine [x, y] pairs; anything else leaves the table as it is.
    function fillPoints(points) {
        if (!points || points.length !== 9)
            return false
        var rows = []
        for (var i = 0; i < 9; ++i) {
            var p = points[i]
            if (!p || p.length !== 2)
                return false
            rows.push({ "index": i + 1, "x": String(p[0]), "y": String(p[1]), "kb": cellKeyboard })
        }
        pointModel.rows = rows
        return true
    }
    // What the wizard saves (setParam(9)).
    function getData() {
        var points = []
        for (var i = 0; i < pointModel.rowCount; ++i) {
            var r = pointModel.getRow(i)
            points.push([r.x, r.y])
        }
        return { "Points": points, "BeltPosForVision": photoPos.text }
    }
    function load() {
        if (!follow || typeof follow.getParam !== "function")
            return
        var p = follow.getParam(9)
        if (!p)
            return
        if (p["BeltPosForVision"] !== undefined)
            photoPos.text = String(p["BeltPosForVision"])
        if (p["Points"] !== undefined && p["Points"].length === 9)
            fillPoints(p["Points"])
    }

    width: parent && parent.width > 0 ? parent.width : 800
    height: parent && parent.height > 0 ? parent.height : 382

    // The wizard's save takes what the table and the field show.
    onSigGetUiData: {
        var d = getData()
        tmp["Points"] = d["Points"]
        tmp["BeltPosForVision"] = d["BeltPosForVision"]
    }

    Rectangle { anchors.fill: parent; color: "white" }

    onVisibleChanged: if (visible) load()
    Component.onCompleted: { pointModel.rows = emptyRows(); if (visible) load() }

    Item {
        id: tableArea
        x: 24
        y: 16
        width: 372
        height: parent.height - 32

        GTableView {
            id: table
            objectName: "visionPointTable"
            anchors.fill: parent
            itemHeight: 34
            headerHeight: 36
            enabled: root.tableEnabled
            headerModel: TPV.GHeaderModel {
                TPV.GHeaderElement { name: root.qtr("点号"); width: 50; role: "Text" }
                TPV.GHeaderElement { name: "X"; width: 146; role: "TextField" }
                TPV.GHeaderElement { name: "Y"; width: 176; role: "TextField" }
            }
            tableModel: TableModel {
                id: pointModel
                TableModelColumn { display: "index" }
                TableModelColumn { display: "x"; checkState: "kb" }
                TableModelColumn { display: "y"; checkState: "kb" }
            }
        }
        // Shows the table disabled while the points are not used.
        Rectangle {
            anchors.fill: parent
            visible: !root.tableEnabled
            color: "white"
            opacity: 0.5
        }
    }

    Column {
        x: tableArea.x + tableArea.width + 32
        y: 16
        spacing: 14

        Row {
            spacing: 12
            GButton {
                objectName: "visionTriggerButton"
                width: 110
                height: 32
                text: root.qtr("相机触发")
                onClicked: {
                    root.record("点击 跟随工艺->视觉点获取->相机触发")
                    if (root.follow)
                        root.follow.trigCamera()
                }
            }
            GButton {
                objectName: "visionSetupButton"
                width: 110
                height: 32
                text: root.qtr("通讯配置")
                onClicked: {
                    root.record("点击 跟随工艺->视觉点获取->通讯配置")
                    root.sigOpenSubPage(4)
                }
            }
            GButton {
                objectName: "visionFetchButton"
                width: 110
                height: 32
                style: styleMain
                text: root.qtr("一键获取")
                onClicked: {
                    root.record("点击 跟随工艺->视觉点获取->一键获取")
                    if (root.follow)
                        root.fillPoints(root.follow.getVisionPoints())
                }
            }
        }
        Text { text: root.qtr("传送带拍照位置"); font.pixelSize: 16; color: GColor.bGray10 }
        Row {
            spacing: 12
            GLineEdit {
                id: photoPos
                objectName: "visionPhotoPos"
                minWitdh: 220
                width: 220
                height: 36
                editType: 2
                keyboardHints: TPV.TP.KbDigits
                text: root.beltPosForVision
            }
            GButton {
                objectName: "visionPhotoPosButton"
                width: 110
                height: 36
                text: root.qtr("取当前位置")
                onClicked: {
                    root.record("点击 跟随工艺->视觉点获取->取当前位置")
                    if (root.follow && typeof root.follow.getPosPhoto === "function") {
                        var v = root.follow.getPosPhoto()
                        if (v !== undefined && v !== null && String(v) !== "")
                            photoPos.text = String(v)
                    }
                }
            }
        }
    }
}
