import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPTemplates 1.0 as TPV
import TPControls 1.0

// Wizard page "检测参数设置 - 示教点获取": the nine robot points paired with the camera's nine
// points, the belt position they were taught at, the offset choice for points taught after
// the belt moved on, and the camera calibration itself.
BasePage {
    id: page
    objectName: "detectSettingTeachPoints"

    pageId: 7

    readonly property bool offsetChosen: choice.selectedIndex === 1
    readonly property bool cameraDataSet: typeof _follow !== "undefined" && _follow
                                          && _follow.dataType !== undefined && _follow.dataType !== 0
    property string offsetValue: ""
    property string offsetUnit: ""

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function param(type) {
        return typeof _follow !== "undefined" && _follow && typeof _follow.getParam === "function"
                ? _follow.getParam(type) : undefined
    }
    function fmt(v) { var n = Number(v); return isNaN(n) ? "0.000" : n.toFixed(3) }

    function points() {
        var out = []
        for (var i = 0; i < rows.count; ++i) {
            var r = rows.get(i)
            out.push([r.px, r.py])
        }
        return out
    }
    function setPoints(list, keepY) {
        if (!list || list.length !== 9 || rows.count !== 9)
            return false
        for (var i = 0; i < 9; ++i) {
            rows.setProperty(i, "px", fmt(list[i][0]))
            if (!keepY)
                rows.setProperty(i, "py", fmt(list[i][1]))
        }
        return true
    }
    function collect() {
        tmp["robotPoints"] = points()
        tmp["HasOffsetForTeach"] = offsetChosen
        tmp["BeltPosForTeach"] = beltPos.text
        tmp["BeltPosOffsetDisForTeach"] = offsetValue !== "" ? offsetValue : "0.00"
    }
    // Runs the offset choice: the shown points become the offset points, or the taught ones.
    function applyChoice() {
        var answer = _follow.setOffset(offsetChosen, Number(beltPos.text))
        addValue("HasOffsetForTeach", offsetChosen)
        if (answer && answer["robotPoints"])
            setPoints(answer["robotPoints"], false)
    }
    function load() {
        var p = param(10)
        if (p === undefined || p === null)
            return
        if (p === false) {
            // The offset could not be computed: the points are shown as taught.
            choice.selectedIndex = 0
            return
        }
        beltPos.text = String(p["BeltPosForTeach"])
        if (p["robotPoints"] && p["robotPoints"].length === 9)
            setPoints(p["robotPoints"], false)
        offsetValue = p["BeltPosOffsetDisForTeach"] !== undefined ? String(p["BeltPosOffsetDisForTeach"]) : ""
        choice.selectedIndex = p["HasOffsetForTeach"] === true ? 1 : 0
        applyChoice()
        collect()
        saveCache()
        modifyed = false
    }

    onVisibleChanged: if (visible) load()
    Component.onCompleted: if (visible) load()
    onSigGetUiData: collect()
    onSigCancelSave: modifyed = false

    Connections {
        target: typeof _follow !== "undefined" ? _follow : null
        ignoreUnknownSignals: true
        function onSigOffsetValue(value, unit) {
            page.offsetValue = value
            page.offsetUnit = unit
            page.addValue("BeltPosOffsetDisForTeach", value)
        }
        // The data say whether the offset holds; the choice stays so that the value is seen.
        function onSigOffsetChanged(offset) { page.addValue("HasOffsetForTeach", offset) }
    }

    ListModel {
        id: rows
        Component.onCompleted: {
            for (var i = 0; i < 9; ++i)
                append({"px": "0.000", "py": "0.000"})
        }
    }

    Item {
        id: tableArea
        x: 24; y: 12
        width: 372
        height: 28 + 6 * 36     // six rows shown, the rest scrolled to

        Row {
            id: header
            height: 28
            Repeater {
                model: [["点号", 60], ["X", 150], ["Y", 150]]
                delegate: Rectangle {
                    width: modelData[1]; height: 28
                    color: GColor.grayB2
                    border.color: GColor.bGray4
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        font.pixelSize: 14; color: GColor.gray8
                        text: page.qtr(modelData[0])
                    }
                }
            }
        }
        ListView {
            id: table
            objectName: "pointTable"
            anchors.top: header.bottom
            width: 372
            height: parent.height - header.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            QQC2.ScrollBar.vertical: QQC2.ScrollBar { policy: QQC2.ScrollBar.AlwaysOn }
            model: rows
            delegate: Row {
                id: rowItem
                readonly property int rowIndex: index
                readonly property var values: [px, py]
                height: 36
                Rectangle {
                    width: 60; height: 36
                    color: "transparent"
                    border.color: GColor.bGray4
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        font.pixelSize: 14; color: GColor.gray8
                        text: index + 1
                    }
                }
                Repeater {
                    model: ["px", "py"]
                    delegate: Rectangle {
                        width: 150; height: 36
                        color: "transparent"
                        border.color: GColor.bGray4
                        GLineEdit {
                            objectName: "cell" + rowItem.rowIndex + modelData
                            anchors.centerIn: parent
                            minWitdh: 138
                            height: 28
                            fontSize: 14
                            maximumLength: 17
                            keyboardHints: TPV.TP.KbDigits
                            editType: 7
                            text: rowItem.values[index]
                            onEditingFinished: {
                                rows.setProperty(rowItem.rowIndex, modelData, page.fmt(text))
                                page.addValue("robotPoints", page.points())
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: page.offsetChosen
            color: "#80FFFFFF"
            MouseArea { anchors.fill: parent }
        }
    }

    Column {
        x: 412; y: 12
        spacing: 12

        Row {
            spacing: 10
            Text {
                textFormat: Text.PlainText
                width: 120; height: 32
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16; color: GColor.gray8
                text: page.qtr("传送带示教位置")
            }
            Item {
                width: beltPos.width; height: 32
                GLineEdit {
                    id: beltPos
                    objectName: "beltPos"
                    minWitdh: 130
                    maximumLength: 20
                    keyboardHints: TPV.TP.KbDigits
                    keyboardTitle: page.qtr("传送带示教位置")
                    editType: 1
                    text: "0"
                    onEditingFinished: page.addValue("BeltPosForTeach", text)
                }
                Rectangle {
                    anchors.fill: parent
                    visible: page.offsetChosen
                    color: "#80FFFFFF"
                    MouseArea { anchors.fill: parent }
                }
            }
            GButton {
                objectName: "takeBeltPos"
                height: 32; autoWidth: true
                enabled: !page.offsetChosen
                text: page.qtr("取当前位置")
                onClicked: {
                    page.record("点击 跟随工艺->示教点获取->取当前位置")
                    var r = _follow.getPosPhoto()
                    if (r && r.length === 1) {
                        beltPos.text = r[0]
                        page.addValue("BeltPosForTeach", beltPos.text)
                    }
                }
            }
        }
        Row {
            spacing: 10
            Text {
                textFormat: Text.PlainText
                width: 120; height: 32
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16; color: GColor.gray8
                text: page.qtr("机器人示教点")
            }
            GLineEdit {
                id: rowNumber
                objectName: "rowNumber"
                minWitdh: 60
                maximumLength: 1
                enabled: !page.offsetChosen
                keyboardHints: TPV.TP.KbDigits
                keyboardTitle: page.qtr("机器人示教点")
                validator: IntValidator { bottom: 1; top: 9 }
                text: "1"
            }
            GButton {
                objectName: "takePoint"
                height: 32; autoWidth: true
                enabled: !page.offsetChosen
                text: page.qtr("取当前点")
                onClicked: {
                    page.record("点击 跟随工艺->示教点获取->取当前点")
                    var n = parseInt(rowNumber.text)
                    if (isNaN(n) || n < 1 || n > 9)
                        return
                    var r = _follow.getCurPointXY(n - 1)
                    if (r && r.length === 2) {
                        rows.setProperty(n - 1, "px", r[0])
                        rows.setProperty(n - 1, "py", r[1])
                        table.positionViewAtIndex(n - 1, ListView.Contain)
                        page.addValue("robotPoints", page.points())
                        rowNumber.text = String(n === 9 ? 1 : n + 1)
                    }
                }
            }
        }
        Row {
            spacing: 10
            height: 32
            GRadio {
                id: choice
                objectName: "offsetChoice"
                anchors.verticalCenter: parent.verticalCenter
                spacingValue: 20
                selectedIndex: 0
                optionList: [page.qtr("未偏移"), page.qtr("偏移")]
                onClicked: page.applyChoice()
            }
            Text {
                textFormat: Text.PlainText
                objectName: "offsetValue"
                height: 32
                verticalAlignment: Text.AlignVCenter
                visible: page.offsetChosen && page.offsetValue !== ""
                font.pixelSize: 16; color: GColor.bGray10
                text: page.offsetValue + " " + page.offsetUnit
            }
        }
        GButton {
            objectName: "calibrate"
            width: 88; height: 32
            enabled: page.cameraDataSet
            text: page.qtr("标定")
            onClicked: {
                page.record("点击 跟随工艺->示教点获取->标定")
                var r = _follow.calibrate()
                if (r && r["xerr"] !== undefined) {
                    errorBox.content1 = r["xerr"] + "    " + r["yerr"]
                    errorBox.open()
                }
            }
        }
    }

    GMessageBox {
        id: errorBox
        objectName: "calibrationErrorBox"
        title: page.qtr("标定误差")
        level: level_Warning
        type: type_OnlyOk
    }
}
