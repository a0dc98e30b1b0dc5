import QtQuick 2.14
import QtQuick.Controls 2.14
import TPControls 1.0

// Mechanical-unit page of the control panel: the units with their jog coordinate system,
// tool, work object and load, the lock and brake switches, back to zero (hold to run), and
// the align and independent-axis dialogs.
Item {
    id: page
    objectName: "mechUnitPage"

    readonly property var coordNames: ["关节坐标", "世界坐标", "基坐标", "工具坐标", "工件坐标"]
    readonly property var toolNames: names("Tool")
    readonly property var wobjNames: names("Wobj")
    readonly property var loadNames: names("Load")
    property var units: [{"name": "RobotRobotRobot1", "type": 0, "coord": 0, "tool": 0, "wobj": 0, "load": 0}]
    property int currentUnit: -1
    property bool switchFromModel: false
    readonly property bool hasProxy: typeof _mechUnit !== "undefined" && _mechUnit
    readonly property alias backZeroArea: backZeroHold
    readonly property alias alignDialog: align

    function names(prefix) {
        var out = []
        for (var i = 0; i < 16; ++i)
            out.push(prefix + "[" + i + "]")
        return out
    }
    function record(text) {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(text)
    }
    function setSwitch(sw, on) {
        switchFromModel = true
        sw.checked = on
        switchFromModel = false
    }
    function rebuild() {
        if (!hasProxy)
            return
        units = _mechUnit.getMechUnitDatas()
        currentUnit = _mechUnit.getActiveMechUnitIndex()
        grid.contentY = currentUnit < 0 ? 0 : Math.floor(currentUnit / 4) * 248
        brakeSwitch.visible = _mechUnit.getDynamicBrakeVisible()
        cooperateSwitch.visible = _mechUnit.getCooperateVisible()
        alignButton.visible = _mechUnit.getAlignVisible()
    }
    function switchChanged(sw, onText, offText, setter, getter) {
        if (switchFromModel || !hasProxy)
            return
        record(TR.qtr(sw.checked ? onText : offText))
        if (!_mechUnit[setter](sw.checked))
            setSwitch(sw, _mechUnit[getter]())
    }

    width: 560
    height: parent ? parent.height : 480

    Text {
        x: 8
        y: 8
        text: TR.qtr("机械单元")
        font.pixelSize: 14
        font.weight: Font.Medium
        color: GColor.gray8
    }

    GridView {
        id: grid
        objectName: "unitGrid"
        x: 8
        y: 36
        width: 520
        height: page.units.length > 2 ? 248 : 124
        cellWidth: 260
        cellHeight: 124
        clip: true
        interactive: false
        model: page.units
        delegate: Rectangle {
            id: cell
            readonly property var unit: modelData
            readonly property bool current: index === page.currentUnit
            readonly property bool body: unit.type === 0
            objectName: "unitCell" + index
            width: 252
            height: 116
            radius: 4
            border.width: 2
            border.color: current ? GColor.brandColor10
                                  : (index === 0 && cooperateSwitch.visible && cooperateSwitch.checked) ? GColor.g10 : GColor.bGray6
            color: current ? GColor.b2 : GColor.gray1

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (cell.current || !page.hasProxy)
                        return
                    page.record(TR.qtr("轴操作面板->切换机械单元至") + cell.unit.name)
                    if (_mechUnit.setActiveMechUnit(cell.unit.name))
                        page.currentUnit = index
                }
            }
            Image {
                x: 4
                y: 8
                width: 16
                height: 16
                source: cell.body ? "qrc:/Resource/ControlPanel/robot.svg" : "qrc:/Resource/ControlPanel/mechUnit.svg"
            }
            Text {
                textFormat: Text.PlainText
                x: 24
                width: 224
                height: 36
                verticalAlignment: Text.AlignVCenter
                text: cell.unit.name
                elide: Text.ElideRight
                font.pixelSize: 14
                color: GColor.gray8
            }
            Repeater {
                model: [["coord", 8, 36, "轴操作面板->切换当前坐标系为", "setCoord"],
                        ["tool", 132, 36, "轴操作面板->切换当前工具号", "setToolId"],
                        ["wobj", 8, 76, "轴操作面板->切换当前工件号", "setWobjId"],
                        ["load", 132, 76, "轴操作面板->切换当前负载号", "setLoadId"]]
                GComboBox2 {
                    readonly property string key: modelData[0]
                    objectName: "unit" + index + "_" + key
                    x: modelData[1]
                    y: modelData[2]
                    width: 112
                    height: 32
                    visible: key === "coord" || cell.body
                    enabled: cell.current && cell.body
                    model: key === "coord" ? page.coordNames.map(function(t) { return TR.qtr(t) })
                                           : key === "tool" ? page.toolNames : key === "wobj" ? page.wobjNames : page.loadNames
                    currentIndex: cell.body ? cell.unit[key] : 0
                    onActivated: {
                        if (!page.hasProxy)
                            return
                        page.record(TR.qtr(modelData[3]) + (key === "coord" ? currentText : index))
                        if (!_mechUnit[modelData[4]](index))
                            currentIndex = cell.body ? cell.unit[key] : 0
                    }
                }
            }
        }
    }

    GSecondaryButton {
        visible: page.units.length > 4
        x: grid.x + grid.width + 2
        y: 60
        width: 24
        height: 80
        padding: 0
        icon.source: "qrc:/Resource/ControlPanel/flipUp.svg"
        enabled: grid.contentY > 0
        onClicked: grid.contentY = Math.max(0, grid.contentY - grid.height)
    }
    GSecondaryButton {
        visible: page.units.length > 4
        x: grid.x + grid.width + 2
        y: 160
        width: 24
        height: 80
        padding: 0
        icon.source: "qrc:/Resource/ControlPanel/flipDown.svg"
        enabled: grid.contentY + grid.height < grid.contentHeight
        onClicked: grid.contentY = Math.min(grid.contentHeight - grid.height, grid.contentY + grid.height)
    }

    Rectangle {
        x: 16
        y: grid.y + grid.height + 8
        width: 528
        height: 1
        color: GColor.bGray5
    }

    Row {
        id: switches
        x: 12
        y: grid.y + grid.height + 24
        spacing: 36
        GTextSwitch {
            id: lockSwitch
            objectName: "mechLockSwitch"
            height: 20
            text: TR.qtr("机械锁定")
            onToggled: page.switchChanged(lockSwitch, "轴操作面板->打开机械锁定", "轴操作面板->关闭机械锁定",
                                          "setMechLockStatus", "getMechLockStatus")
        }
        GTextSwitch {
            id: singSwitch
            objectName: "singularSwitch"
            height: 20
            visible: false
            text: TR.qtr("奇异穿越")
            onToggled: page.switchChanged(singSwitch, "轴操作面板->打开奇异穿越", "轴操作面板->关闭奇异穿越",
                                          "setSingAreaHandleStatus", "getSingAreaHandleStatus")
        }
        GTextSwitch {
            id: brakeSwitch
            objectName: "brakeSwitch"
            height: 20
            visible: false
            text: TR.qtr("动态制动")
            onToggled: page.switchChanged(brakeSwitch, "轴操作面板->打开动态制动", "轴操作面板->关闭动态制动",
                                          "setDynamicBrakeStatus", "getDynamicBrakeStatus")
        }
        GTextSwitch {
            id: cooperateSwitch
            objectName: "cooperateSwitch"
            height: 20
            visible: false
            text: TR.qtr("协调")
            onToggled: page.switchChanged(cooperateSwitch, "轴操作面板->打开机器人协调", "轴操作面板->关闭机器人协调",
                                          "setCooperateStatus", "getCooperateStatus")
        }
    }

    Row {
        x: 12
        y: switches.y + 20 + 20
        spacing: 36
        GGeneralButton {
            id: alignButton
            objectName: "alignButton"
            visible: false
            height: 32
            font.pixelSize: 14
            text: TR.qtr("姿态校准")
            onClicked: align.visible = true
        }
        GButton {
            id: backZero
            objectName: "backZeroButton"
            width: 96
            height: 32
            fontSize: 14
            text: TR.qtr("回零")
            selected: backZeroHold.held
            HoldToRun {
                id: backZeroHold
                objectName: "backZeroHold"
                anchors.fill: parent
                onStarted: {
                    page.record(TR.qtr("轴操作面板->按下回零"))
                    if (page.hasProxy)
                        _mechUnit.startBackZero()
                }
                onStopped: {
                    page.record(TR.qtr("轴操作面板->松开回零"))
                    if (page.hasProxy)
                        _mechUnit.stopBackZero()
                }
            }
        }
        GGeneralButton {
            objectName: "indAxisButton"
            height: 32
            font.pixelSize: 14
            text: TR.qtr("独立轴复位")
            onClicked: indAxis.open()
        }
    }

    // Over the whole body area beside the panel's column, so that no strip of the page
    // below shows through.
    Align {
        id: align
        objectName: "alignDialog"
        x: page.width - 728
        width: 728
        height: page.height
        visible: false
    }

    IndAxleReset {
        id: indAxis
        objectName: "indAxisDialog"
    }

    Connections {
        target: page.hasProxy ? _mechUnit : null
        function onMechUnitChanged() { page.rebuild() }
        function onMechLockStatusChanged(status) { page.setSwitch(lockSwitch, status) }
        function onDynamicBrakeStatusChanged(status) { page.setSwitch(brakeSwitch, status) }
        function onSingAreaHandleChanged(visible) {
            singSwitch.visible = visible
            if (visible)
                page.setSwitch(singSwitch, _mechUnit.getSingAreaHandleStatus())
        }
        function onCooperateChanged(visible) {
            cooperateSwitch.visible = visible
            if (visible)
                page.setSwitch(cooperateSwitch, _mechUnit.getCooperateStatus())
        }
    }

    onVisibleChanged: {
        if (!visible)
            return
        align.visible = false
        if (hasProxy)
            _mechUnit.refreshMechUnitUI()
    }
    Component.onCompleted: if (hasProxy && visible) _mechUnit.refreshMechUnitUI()
}
