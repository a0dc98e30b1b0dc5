import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPControls 1.0
import TPTemplates 1.0 as TPV

// Edit panel of one joint point: label, remark, J1 to J6 and E1 to E6.  It keeps to the
// height it is given; its fields scroll between the title and the buttons.
Rectangle {
    id: root
    objectName: "jointPointSetting"

    property var original: []
    readonly property var valueNames: ["J1", "J2", "J3", "J4", "J5", "J6", "E1", "E2", "E3", "E4", "E5", "E6"]
    readonly property alias labelField: labelField
    readonly property alias remarkField: remarkField

    signal accepted(var values)

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function pointNumber(name) {
        var m = /\[(\d+)\]/.exec(String(name))
        return m ? parseInt(m[1], 10) : -1
    }
    function openWith(row) {
        if (!row || row.length < 15)
            return
        original = row
        labelField.text = String(row[1])
        remarkField.text = String(row[2])
        for (var i = 0; i < 12; ++i)
            valueRepeater.itemAt(i).text = String(row[3 + i])
        visible = true
    }
    function close() { visible = false }
    function values() {
        var out = [pointNumber(original[0]), labelField.text, remarkField.text]
        for (var i = 0; i < 12; ++i)
            out.push(Number(valueRepeater.itemAt(i).text))
        return out
    }
    function confirm() {
        record("点击 全局关节点位页面->点位编辑->确定")
        if (labelField.text !== String(original[1]) && m_jointPointEditor.isLabelExisted(labelField.text)) {
            m_jointPointEditor.showLabelExisted()
            return
        }
        visible = false
        accepted(values())
    }

    // The room the panel may take; it takes less when its fields need less.
    property real availableHeight: 330
    readonly property real fullHeight: fields.y + fieldColumn.height + 16 + buttons.height + buttons.anchors.bottomMargin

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
        objectName: "jointSettingTitle"
        x: 20
        y: 12
        text: root.original.length > 0 ? String(root.original[0]) : ""
        font.pixelSize: 18
        font.bold: true
        color: GColor.gray8
    }
    GCloseButton {
        anchors.right: parent.right
        anchors.top: parent.top
        onClicked: { root.record("点击 全局关节点位页面->点位编辑->取消"); root.close() }
    }
    Flickable {
        id: fields
        objectName: "jointSettingFields"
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
            spacing: 12
            Row {
                spacing: 8
                Text { width: 36; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("标签"); font.pixelSize: 14; color: GColor.gray8 }
                GLineEdit { id: labelField; objectName: "jointLabelField"; minWitdh: 160; editType: 10; maximumLength: 20; keyboardTitle: root.qtr("标签") }
                Text { width: 36; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("备注"); font.pixelSize: 14; color: GColor.gray8 }
                GLineEdit {
                    id: remarkField
                    objectName: "jointRemarkField"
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
            Grid {
                columns: 3
                columnSpacing: 10
                rowSpacing: 8
                Repeater {
                    id: valueRepeater
                    model: 12
                    GLineEdit {
                        objectName: "jointValue_" + root.valueNames[index]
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
            objectName: "jointSettingCancel"
            width: 96
            height: 36
            text: root.qtr("取消")
            onClicked: { root.record("点击 全局关节点位页面->点位编辑->取消"); root.close() }
        }
        GButton {
            objectName: "jointSettingOk"
            width: 96
            height: 36
            style: styleMain
            text: root.qtr("确定")
            onClicked: root.confirm()
        }
    }
}
