import QtQuick 2.14
import QtQuick.Layouts 1.14
import TPControls 1.0

// Offsets of a batch change: X, Y, Z, A, B, C in the tool or work-object frame and E1 to E6,
// each moved by the chosen step and held within -5..5 (the controller checks the same).
Rectangle {
    id: root
    objectName: "robotPointsModifyEditor"

    readonly property int coord: coordBox.currentIndex
    readonly property var robotOffsets: d.robot.map(function (v) { return v.toFixed(3) })
    readonly property var eOffsets: d.ext.map(function (v) { return v.toFixed(3) })
    property bool showBC: true
    readonly property real limit: 5
    readonly property bool anyOffset: {
        var all = d.robot.concat(d.ext)
        for (var i = 0; i < all.length; ++i)
            if (Math.abs(all[i]) > 0.000001)
                return true
        return false
    }
    readonly property alias confirmBox: confirmBox

    signal sigClosed()
    signal sigRunModify()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function clearOffsets() {
        d.robot = [0, 0, 0, 0, 0, 0]
        d.ext = [0, 0, 0, 0, 0, 0]
    }
    // One step of a field; the result rounded to 3 decimals and held within the limits.
    function step(isExt, i, sign) {
        var list = (isExt ? d.ext : d.robot).slice()
        var size = isExt ? Number(extStep.currentText) : (i < 3 ? Number(moveStep.currentText) : Number(turnStep.currentText))
        var v = Math.round((list[i] + sign * size) * 1000) / 1000
        if (v > limit || v < -limit) {
            v = v > limit ? limit : -limit
            if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
                _globalTipPopup.addGlobalTipPopup(0, 2, qtr("单次偏移量范围") + "[-5~5]")
        }
        list[i] = v
        if (isExt)
            d.ext = list
        else
            d.robot = list
    }

    QtObject {
        id: d
        property var robot: [0, 0, 0, 0, 0, 0]
        property var ext: [0, 0, 0, 0, 0, 0]
    }

    color: "white"
    visible: false

    MouseArea { anchors.fill: parent }

    Rectangle {
        id: head
        width: parent.width
        height: 48
        color: GColor.bGray4
        GButtonIcon {
            objectName: "modifyEditorBack"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 34
            autoWidth: true
            style: styleText
            iconW: 16
            iconH: 16
            iconSource: "qrc:/resource/point_back.svg"
            text: root.qtr("批量编辑")
            onClicked: {
                root.record("点击 批量点位编辑->批量编辑->返回")
                root.visible = false
                root.sigClosed()
            }
        }
        GTabBar {
            id: tabs
            objectName: "modifyEditorTabs"
            anchors.right: parent.right
            anchors.rightMargin: 24
            height: 44
            y: 4
            titleList: ["Robot", root.qtr("外部轴")]
            itemWidth: 100
            isAutoWidth: false
        }
    }

    Component {
        id: offsetRow
        Row {
            property bool isExt: false
            property int axis: 0
            property string name: ""
            property string unit: ""
            spacing: 8
            Text { textFormat: Text.PlainText; width: 28; height: 36; verticalAlignment: Text.AlignVCenter; text: name; font.pixelSize: 15; color: GColor.gray8 }
            GButton {
                objectName: "minus_" + name
                width: 40; height: 36
                text: "-"
                onClicked: root.step(isExt, axis, -1)
            }
            GLineEdit {
                objectName: "offset_" + name
                minWitdh: 110
                readOnly: true
                horizontalAlignment: TextInput.AlignHCenter
                text: (isExt ? d.ext[axis] : d.robot[axis]).toFixed(3)
            }
            GButton {
                objectName: "plus_" + name
                width: 40; height: 36
                text: "+"
                onClicked: root.step(isExt, axis, 1)
            }
            Text { textFormat: Text.PlainText; width: 30; height: 36; verticalAlignment: Text.AlignVCenter; text: unit; font.pixelSize: 14; color: GColor.gray6 }
        }
    }

    Item {
        id: body
        x: 24
        y: head.height + 12
        width: parent.width - 48
        height: parent.height - y - 64

        // Robot offsets.
        Row {
            visible: tabs.currentIndex === 0
            spacing: 32
            Column {
                spacing: 10
                Row {
                    spacing: 8
                    Text { textFormat: Text.PlainText; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("平移") + "(mm)"; font.pixelSize: 14; color: GColor.gray8 }
                    GComboBox { id: moveStep; objectName: "moveStepBox"; width: 80; height: 32; translate: false; model: ["0.1", "0.5", "1", "5"] }
                    Text { textFormat: Text.PlainText; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("旋转") + "(°)"; font.pixelSize: 14; color: GColor.gray8 }
                    GComboBox { id: turnStep; objectName: "turnStepBox"; width: 80; height: 32; translate: false; model: ["0.1", "0.5", "1"] }
                }
                Row {
                    spacing: 8
                    Text { height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("坐标系"); font.pixelSize: 14; color: GColor.gray8 }
                    GComboBox {
                        id: coordBox
                        objectName: "coordBox"
                        width: 140
                        height: 32
                        model: [root.qtr("工具坐标系"), root.qtr("工件坐标系")]
                        currentIndex: 1
                    }
                }
                Loader { sourceComponent: offsetRow; onLoaded: { item.axis = 0; item.name = "X"; item.unit = "mm" } }
                Loader { sourceComponent: offsetRow; onLoaded: { item.axis = 1; item.name = "Y"; item.unit = "mm" } }
                Loader { sourceComponent: offsetRow; onLoaded: { item.axis = 2; item.name = "Z"; item.unit = "mm" } }
            }
            Column {
                spacing: 10
                Item { width: 1; height: 74 }
                Loader { sourceComponent: offsetRow; onLoaded: { item.axis = 3; item.name = "A"; item.unit = "°" } }
                Loader { visible: root.showBC; sourceComponent: offsetRow; onLoaded: { item.axis = 4; item.name = "B"; item.unit = "°" } }
                Loader { visible: root.showBC; sourceComponent: offsetRow; onLoaded: { item.axis = 5; item.name = "C"; item.unit = "°" } }
            }
        }
        // External-axis offsets.
        Column {
            visible: tabs.currentIndex === 1
            spacing: 10
            Row {
                spacing: 8
                Text { textFormat: Text.PlainText; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("旋转") + "(°)"; font.pixelSize: 14; color: GColor.gray8 }
                GComboBox { id: extStep; objectName: "extStepBox"; width: 80; height: 32; translate: false; model: ["0.1", "0.5", "1"] }
            }
            Grid {
                columns: 2
                columnSpacing: 32
                rowSpacing: 10
                Repeater {
                    model: 6
                    Loader {
                        sourceComponent: offsetRow
                        onLoaded: { item.isExt = true; item.axis = index; item.name = "E" + (index + 1); item.unit = "°" }
                    }
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        spacing: 12
        GButton {
            objectName: "clearOffsetsButton"
            width: 120
            height: 36
            text: root.qtr("偏移量清零")
            onClicked: { root.record("点击 批量点位编辑->批量编辑->偏移量清零"); root.clearOffsets() }
        }
        GButton {
            objectName: "applyOffsetsButton"
            width: 100
            height: 36
            style: styleMain
            enabled: root.anyOffset
            text: root.qtr("应用")
            onClicked: confirmBox.open()
        }
    }

    GMessageBox {
        id: confirmBox
        objectName: "applyOffsetsBox"
        title: root.qtr("提示")
        content1: root.qtr("如果已在运行状态下，批量修改点将生效到实际运行中，请确认是否继续？")
        level: level_Info
        type: type_Ok
        onClosed: {
            if (btnId === ok_Btn) {
                root.record("点击 批量点位编辑->批量编辑->应用->确认")
                root.sigRunModify()
            } else {
                root.record("点击 批量点位编辑->批量编辑->应用->取消")
            }
        }
    }
}
