import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Edit panel of one robot point: label, remark, arm parameters and the twelve values.  In
// hot-modification mode (a program runs) only the values are shown and the change must pass
// the controller's permission and range checks before the panel closes.  The panel keeps to
// the height it is given (the pendant's table area is lower than the panel's fields): its
// fields scroll between the title and the buttons, which always stay in view.
Rectangle {
    id: root
    objectName: "robotPointSetting"

    property bool sixAxis: true
    property bool isHotModify: false
    property string fileName: ""
    property var original: []        // the row as the panel opened
    property var armParams: [0, 0, 0, 0]
    readonly property var j4Ranges: {
        var out = []
        for (var i = 0; i < 18; ++i)
            out.push(((i - 9) * 90) + "°~" + ((i - 8) * 90) + "°")
        return out
    }
    property var j4Model: j4Ranges
    property int j4Extra: 0          // the fourth arm parameter behind a 19th entry
    readonly property var valueNames: ["X", "Y", "Z", "A", "B", "C", "E1", "E2", "E3", "E4", "E5", "E6"]
    readonly property alias labelField: labelField
    readonly property alias remarkField: remarkField
    readonly property alias j4Box: j4Box
    readonly property alias handBox: handBox

    signal accepted(var values)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function pointEditor() { return typeof m_robotPointEditor !== "undefined" ? m_robotPointEditor : null }
    // "P[0007]" -> 7 (the digits read in base 10); -1 when the name holds no number.
    function pointNumber(name) {
        var m = /\[(\d+)\]/.exec(String(name))
        return m ? parseInt(m[1], 10) : -1
    }
    // The J4 list for a fourth arm parameter: 18 ranges, and a 19th for one outside -9..8.
    function setJ4(v) {
        if (v >= -9 && v <= 8) {
            j4Model = j4Ranges
            j4Box.currentIndex = v + 9
            return
        }
        var lower = v * 90, upper = (v + 1) * 90
        j4Extra = v
        j4Model = j4Ranges.concat([v > 0 ? lower + "°~" + upper + "°" : upper + "°~" + lower + "°"])
        j4Box.currentIndex = 18
    }
    function j4Value() {
        return j4Box.currentIndex === 18 ? j4Extra : j4Box.currentIndex - 9
    }
    function setArmParams(list) {
        var e = pointEditor()
        if (!list || (e && list.length !== e.getArmParamsNumber()))
            return   // a list of another length is ignored
        var p = []
        for (var i = 0; i < list.length; ++i)
            p.push(parseInt(list[i], 10) || 0)   // "1.000" and "1" read the same
        armParams = p
        for (var k = 0; k < 4; ++k)
            armRepeater.itemAt(k).text = String(p[k])
        handBox.currentIndex = p[0] < 0 ? 0 : 1
        setJ4(p[3])
    }
    function currentArmParams() {
        if (sixAxis) {
            var out = []
            for (var k = 0; k < 4; ++k) {
                var field = armRepeater.itemAt(k)
                out.push(field ? (parseInt(field.text, 10) || 0) : armParams[k])
            }
            return out
        }
        var hand = (armParams[0] === -1 || armParams[0] === 1) ? (handBox.currentIndex === 0 ? -1 : 1) : armParams[0]
        return [hand, armParams[1], armParams[2], j4Value()]
    }
    function openWith(row, hot, file) {
        if (!row || row.length < 19)
            return
        original = row
        isHotModify = hot
        fileName = file
        labelField.text = String(row[1])
        remarkField.text = String(row[2])
        for (var i = 0; i < 12; ++i)
            valueRepeater.itemAt(i).text = String(row[i < 6 ? 3 + i : 7 + i])
        setArmParams([row[9], row[10], row[11], row[12]])
        visible = true
    }
    function close() { visible = false }
    function values() {
        var out = [pointNumber(original[0]), labelField.text, remarkField.text]
        for (var i = 0; i < 6; ++i)
            out.push(Number(valueRepeater.itemAt(i).text))
        out = out.concat(currentArmParams())
        for (var k = 6; k < 12; ++k)
            out.push(Number(valueRepeater.itemAt(k).text))
        return out
    }
    function confirm() {
        record("点击 全局位置点位页面->点位编辑->确定")
        var e = pointEditor()
        if (!e)
            return
        if (labelField.text !== String(original[1]) && e.isLabelExisted(labelField.text)) {
            e.showLabelExisted()
            return
        }
        var v = values()
        if (isHotModify && (!e.checkHotModifyMode(true) || !e.checkModifyRange(original, v)))
            return
        visible = false
        accepted(v)
    }

    // The room the panel may take; it takes less when its fields need less.
    property real availableHeight: 404
    readonly property real fullHeight: fields.y + fieldColumn.height + 16 + buttons.height + buttons.anchors.bottomMargin
    readonly property alias fieldArea: fields

    visible: false
    width: 480
    height: Math.min(fullHeight, availableHeight)
    radius: 8
    color: GColor.gray1
    border.color: GColor.bGray5
    z: 30

    // Nothing reaches the table below: neither a tap nor the PC's wheel (the fields take
    // the wheel first when they scroll).
    MouseArea { anchors.fill: parent; onWheel: wheel.accepted = true }

    Text {
        textFormat: Text.PlainText
        objectName: "pointSettingTitle"
        x: 20
        y: 12
        width: parent.width - 80
        text: root.original.length > 0 ? String(root.original[0]) + (root.isHotModify ? " " + root.qtr("(热修改)") : "") : ""
        font.pixelSize: 18
        font.bold: true
        color: GColor.gray8
        elide: Text.ElideRight
    }
    GCloseButton {
        anchors.right: parent.right
        anchors.top: parent.top
        onClicked: { root.record("点击 全局位置点位页面->点位编辑->取消"); root.close() }
    }

    Flickable {
        id: fields
        objectName: "pointSettingFields"
        x: 20
        y: 48
        width: parent.width - 28
        height: buttons.y - y - 8
        contentWidth: width
        contentHeight: fieldColumn.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        QQC2.ScrollBar.vertical: QQC2.ScrollBar { policy: fields.interactive ? QQC2.ScrollBar.AlwaysOn : QQC2.ScrollBar.AlwaysOff }
        onVisibleChanged: contentY = 0

        Column {
            id: fieldColumn
            width: parent.width - 12
            spacing: 10

            Row {
                visible: !root.isHotModify
                spacing: 8
                Text { width: 36; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("标签"); font.pixelSize: 14; color: GColor.gray8 }
                GLineEdit {
                    id: labelField
                    objectName: "pointLabelField"
                    minWitdh: 160
                    editType: 10
                    maximumLength: 20
                    keyboardTitle: root.qtr("标签")
                    enabled: root.fileName === "P.pts"
                }
                Text { width: 36; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("备注"); font.pixelSize: 14; color: GColor.gray8 }
                GLineEdit {
                    id: remarkField
                    objectName: "pointRemarkField"
                    minWitdh: 176
                    maximumLength: 101
                    keyboardTitle: root.qtr("备注")
                    validator: RegularExpressionValidator { regularExpression: /^[^()=;,\[\]"]*$/ }
                    onTextChanged: {
                        if (typeof m_projectDetails === "undefined" || !m_projectDetails)
                            return
                        var check = m_projectDetails.isPointDescriptionValid(text)
                        if (check && check.length > 1 && String(check[0]) !== "") {
                            text = text.substring(0, Number(check[1]))
                            if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
                                _globalTipPopup.addGlobalTipPopup(0, 3, String(check[0]))
                        }
                    }
                }
            }

            // Arm parameters: a hand and a J4 range for four axes, four numbers for six.
            Row {
                visible: !root.isHotModify && !root.sixAxis
                spacing: 6
                GComboBox {
                    id: handBox
                    objectName: "handBox"
                    width: 76
                    height: 32
                    model: [root.qtr("左手"), root.qtr("右手")]
                }
                GComboBox {
                    id: j4Box
                    objectName: "j4RangeBox"
                    width: 150
                    height: 32
                    translate: false
                    model: root.j4Model
                }
                GLineEdit {
                    objectName: "armParamsLine"
                    minWitdh: 96
                    readOnly: true
                    text: root.currentArmParams().join(",")
                }
            }
            Row {
                visible: !root.isHotModify && root.sixAxis
                spacing: 6
                Repeater {
                    id: armRepeater
                    model: 4
                    GLineEdit {
                        objectName: "armParam" + (index + 1)
                        minWitdh: 56
                        editType: 1
                        keyboardHints: TPV.TP.KbDigits
                        keyboardTitle: root.qtr("臂参数") + (index + 1)
                    }
                }
            }
            GButton {
                visible: !root.isHotModify
                objectName: "curArmParamButton"
                height: 30
                autoWidth: true
                fontSize: 14
                style: styleSecondDary
                text: root.qtr("取当前臂参数")
                onClicked: { var e = root.pointEditor(); if (e) root.setArmParams(e.getCurArmParam()) }
            }

            Grid {
                columns: 3
                columnSpacing: 10
                rowSpacing: 8
                Repeater {
                    id: valueRepeater
                    model: 12
                    GLineEdit {
                        objectName: "pointValue_" + root.valueNames[index]
                        minWitdh: 140
                        editType: 7
                        maximumLength: 12
                        keyboardHints: TPV.TP.KbDigits
                        keyboardTitle: root.valueNames[index]
                        leftPadding: 34
                        Text {
                            textFormat: Text.PlainText
                            x: 6
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            text: root.valueNames[index]
                            font.pixelSize: 13
                            color: GColor.gray6
                        }
                    }
                }
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        spacing: 12
        GButton {
            objectName: "pointSettingCancel"
            width: 96
            height: 36
            text: root.qtr("取消")
            onClicked: { root.record("点击 全局位置点位页面->点位编辑->取消"); root.close() }
        }
        GButton {
            objectName: "pointSettingOk"
            width: 96
            height: 36
            style: styleMain
            text: root.qtr("确定")
            onClicked: root.confirm()
        }
    }
}
