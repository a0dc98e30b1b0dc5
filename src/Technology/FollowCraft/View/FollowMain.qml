import QtQuick 2.14
import QtQuick.Layouts 1.14
import TPControls 1.0
import TPTemplates 1.0 as TPV

// The conveyor home page: the four belts with their enable and monitor flags, the selected
// belt's basic data, its capture compensation, calibration accuracy and master/slave setting.
BasePage {
    id: home

    property int selectedRow: 0
    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null
    property bool authorityNow: hasFollow ? _follow.authority : false
    function compEdit(i) { return compLines.itemAt(i) }
    readonly property var errorNames: ["X方向平均误差：", "Y方向平均误差：", "X方向最大误差：", "Y方向最大误差：",
        "X方向单位像素尺寸：", "Y方向单位像素尺寸："]

    function rebuildTable(enables, monitors) {
        if (!enables || !monitors || enables.length !== 4 || monitors.length !== 4) {
            console.log("enableData or  monitorData  undefined")
            showDefaultTable()
            return
        }
        var rows = []
        for (var i = 0; i < 4; ++i)
            rows.push({number: i, select: i === selectedRow, enable: !!enables[i], monitor: !!monitors[i]})
        // Made anew (a box the operator ticked shows the model's value again), in one
        // insertion: the table makes its four rows and lays them out once.
        belts.clear()
        belts.append(rows)
    }
    // A click on a cell with its new value; the cell is put back when the change is refused.
    function cellClicked(row, column, value) {
        if (row < 0 || column > 3) {
            console.log("belt table click ignored: row " + row + " column " + column)
            return
        }
        if (column === 1) {
            selectedRow = row
            for (var i = 0; i < belts.count; ++i)
                belts.setProperty(i, "select", i === row)
            if (hasFollow)
                _follow.beltIndex = row
        } else if (column === 2) {
            if (row !== selectedRow) {
                tip("请先选中传送带", "followCraft/beltEnable")
                belts.setProperty(row, "enable", !value)
                return
            }
            if (!hasFollow || _follow.setBeltEnable(row, value) !== 0) {
                belts.setProperty(row, "enable", !value)
                if (value)
                    belts.setProperty(row, "monitor", false)
            }
        } else if (column === 3) {
            if (!belts.get(row).enable && value) {
                tip("请先使能", "followCraft/beltMonitor")
                belts.setProperty(row, "monitor", false)
                return
            }
            if (!hasFollow || _follow.setBeltMonitor(row, value) !== 0)
                belts.setProperty(row, "monitor", false)
        }
    }
    function refreshBasic() {
        if (!hasFollow)
            return
        var b = _follow.getParam(0)
        if (!b)
            return
        beltTypeLine.value = b["BeltTypeName"]
        wobjLine.value = String(b["WobjCoorId"])
        encoderLine.value = Number(b["EncoderId"]) === 8 ? qtr("以太网") : String(b["EncoderId"])
        detectLine.value = b["DetectTypeName"]
    }
    // Four belts, none enabled, until the belts' data is read.
    function showDefaultTable() {
        if (belts.count === 0)
            rebuildTable([false, false, false, false], [false, false, false, false])
    }
    function refreshComp() {
        if (!hasFollow)
            return
        var m = _follow.getParam(12)
        if (!m) {
            showDefaultTable()
            return
        }
        var comp = m["CapPosComp"]
        if (comp && comp.length === 6)
            for (var i = 0; i < 6; ++i)
                compEdit(i).text = comp[i]
        var err = m["CaliErr"]
        if (err)
            for (var j = 0; j < 6 && j < err.length; ++j)
                errors.itemAt(j).value = err[j]
        rebuildTable(m["enables"], m["monitors"])
    }
    function refreshMasterSlave() {
        if (!hasFollow)
            return
        var m = _follow.getParam(13)
        if (!m)
            return
        msSwitch.checked = !!m["Validity"]
        msType.currentIndex = Number(m["Type"]) === 1 ? 1 : 0
        msCount.text = String(m["Num"])
    }

    onSigGetUiData: {
        var comp = []
        for (var i = 0; i < 6; ++i)
            comp.push(compEdit(i).text)
        tmp["CapPosComp"] = comp
        tmp["MSParam"] = [msSwitch.checked, msType.currentIndex, parseInt(msCount.text)]
    }

    Connections {
        target: home.hasFollow ? _follow : null
        ignoreUnknownSignals: true
        function onSigEnableMonitorChanged(enables, monitors) { home.rebuildTable(enables, monitors) }
        function onSigMasterConfiguerChagned() { noticeBox.open() }
        function onSigAuthorityChanged() { home.authorityNow = _follow.authority }
        function onSigBeltIndexChanged(index) { home.refreshBasic(); home.refreshComp(); home.refreshMasterSlave() }
    }

    // Filled when the page shows, with the belts' data (rows made once, not made with
    // defaults first and then again), or with the defaults while there is none.
    ListModel { id: belts }
    Component.onCompleted: if (!hasFollow) showDefaultTable()

    // --- belt table -----------------------------------------------------------------------
    Rectangle {
        id: table
        objectName: "followBeltTable"
        x: 12
        y: 12
        width: 268
        height: 32 * 5
        border.color: GColor.gray3
        color: GColor.gray1
        readonly property var widths: [48, 70, 70, 80]
        Column {
            Row {
                Repeater {
                    model: ["编号", "选择", "使能", "监控"]
                    Rectangle {
                        width: table.widths[index]
                        height: 32
                        color: GColor.grayB3
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: home.qtr(modelData)
                            font.pixelSize: 14
                            color: GColor.gray8
                        }
                    }
                }
            }
            Repeater {
                model: belts
                Row {
                    id: beltRow
                    readonly property int row: index
                    Item {
                        width: table.widths[0]
                        height: 32
                        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: model.number; font.pixelSize: 14; color: GColor.gray8 }
                    }
                    Item {
                        width: table.widths[1]
                        height: 32
                        GCheckBox {
                            objectName: "followSelect" + beltRow.row
                            anchors.centerIn: parent
                            checked: model.select
                            onClicked: home.cellClicked(beltRow.row, 1, checked)
                        }
                    }
                    Item {
                        width: table.widths[2]
                        height: 32
                        GCheckBox {
                            objectName: "followEnable" + beltRow.row
                            anchors.centerIn: parent
                            checked: model.enable
                            onClicked: {
                                belts.setProperty(beltRow.row, "enable", checked)
                                home.cellClicked(beltRow.row, 2, checked)
                            }
                        }
                    }
                    Item {
                        width: table.widths[3]
                        height: 32
                        GCheckBox {
                            objectName: "followMonitor" + beltRow.row
                            anchors.centerIn: parent
                            checked: model.monitor
                            onClicked: {
                                belts.setProperty(beltRow.row, "monitor", checked)
                                home.cellClicked(beltRow.row, 3, checked)
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 40
        y: 12
        spacing: 16
        z: 1
        GButton {
            objectName: "followAccuracy"
            height: 32; width: 96
            text: home.qtr("精度验证")
            onClicked: { home.record("点击 跟随工艺->精度验证"); if (home.frame) home.frame.showSubPage(0) }
        }
        GButton {
            objectName: "followParamSetting"
            height: 32; width: 96
            text: home.qtr("参数设置")
            onClicked: { home.record("点击 跟随工艺->参数设置"); if (home.frame) home.frame.currentPage = 0 }
        }
        GButton {
            objectName: "followMonitorButton"
            height: 32; width: 96
            text: home.qtr("监控")
            onClicked: { home.record("点击 跟随工艺->监控"); if (home.frame) home.frame.showSubPage(1) }
        }
    }

    // --- the selected belt -------------------------------------------------------------------
    Flickable {
        id: scroll
        objectName: "followHomeScroll"
        x: 292
        y: 56
        width: parent.width - x - 12
        height: parent.height - y
        contentHeight: details.height + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: details
            width: scroll.width - 12
            spacing: 10

            Text {
                textFormat: Text.PlainText
                text: home.qtr("传送带") + (home.hasFollow ? _follow.beltIndex : 0) + home.qtr(": 基本参数")
                font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8
            }
            Grid {
                columns: 2
                columnSpacing: 16
                rowSpacing: 4
                ValueLine { id: beltTypeLine; objectName: "followBeltTypeLine"; label: "传送带类型："; labelWidth: 110; editWidth: 110; value: home.qtr("未知") }
                ValueLine { id: wobjLine; label: "关联坐标系："; labelWidth: 110; editWidth: 110; value: home.qtr("未知") }
                ValueLine { id: encoderLine; label: "编码器通道："; labelWidth: 110; editWidth: 110; value: home.qtr("未知") }
                ValueLine { id: detectLine; label: "检测方式："; labelWidth: 110; editWidth: 110; value: home.qtr("未知") }
            }

            Text { textFormat: Text.PlainText; text: home.qtr("抓取位置补偿"); font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8 }
            Grid {
                columns: 3
                columnSpacing: 12
                rowSpacing: 8
                Repeater {
                    id: compLines
                    model: [["DX", "mm"], ["DY", "mm"], ["DZ", "mm"], ["DA", "°"], ["DB", "°"], ["DC", "°"]]
                    ParamLine {
                        objectName: "followComp" + modelData[0]
                        label: modelData[0]
                        unit: modelData[1]
                        labelWidth: 24
                        editWidth: 80
                        validator: TPV.GDoubleValidator { bottom: -100; top: 100; decimals: 3 }
                        onEdited: home.modifyed = true
                    }
                }
            }

            Row {
                spacing: 4
                Text { textFormat: Text.PlainText; text: home.qtr("标定精度"); font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8 }
                Text { text: "(mm)"; font.pixelSize: 14; color: GColor.gray7; anchors.bottom: parent.bottom }
            }
            Grid {
                id: errorGrid
                readonly property real widest: 228
                columns: 2 * widest + columnSpacing > details.width ? 1 : 2
                columnSpacing: 16
                rowSpacing: 4
                Repeater {
                    id: errors
                    model: home.errorNames
                    ValueLine { label: modelData; labelWidth: 170; editWidth: 50; value: "0.000" }
                }
            }

            Text { textFormat: Text.PlainText; text: home.qtr("主从功能"); font.pixelSize: 16; font.weight: Font.Medium; color: GColor.gray8 }
            Flow {
                width: details.width
                spacing: 12
                GSwitch {
                    id: msSwitch
                    objectName: "followMasterSlaveSwitch"
                    width: 64
                    height: 24
                    checked: false
                    textOpen: home.qtr("有效")
                    textClose: home.qtr("无效")
                    enabled: home.authorityNow
                    onClicked: {
                        home.modifyed = true
                        if (home.hasFollow && typeof _follow.checkSetMasterSlaveValidity === "function"
                                && !_follow.checkSetMasterSlaveValidity(checked))
                            checked = !checked
                    }
                }
                Text { textFormat: Text.PlainText; text: home.qtr("设为"); font.pixelSize: 16; color: GColor.gray8; height: 32; verticalAlignment: Text.AlignVCenter }
                GComboBox {
                    id: msType
                    objectName: "followMasterSlaveType"
                    width: 120
                    height: 32
                    model: ["主控", "从控"]
                    onActivated: home.modifyed = true
                }
                Text {
                    textFormat: Text.PlainText
                    visible: msType.currentIndex === 0
                    text: home.qtr("成员数量"); font.pixelSize: 16; color: GColor.gray8; height: 32
                    verticalAlignment: Text.AlignVCenter
                }
                GLineEdit {
                    id: msCount
                    objectName: "followMasterSlaveCount"
                    visible: msType.currentIndex === 0
                    minWitdh: 88
                    text: "2"
                    keyboardHints: TPV.TP.KbDigits
                    validator: TPV.GIntValidator { bottom: 2; top: 5 }
                    onTextEdited: home.modifyed = true
                }
                GButton {
                    objectName: "followMasterSlaveSetting"
                    visible: msSwitch.checked
                    enabled: home.authorityNow
                    height: 32; width: 96
                    text: home.qtr("主/从设定")
                    onClicked: {
                        home.record("点击 跟随工艺->主/从设定")
                        if (home.frame)
                            home.frame.showSubPage(msType.currentIndex === 0 ? 2 : 3)
                    }
                }
            }
        }
    }

    // Made when it is first shown.
    Loader {
        id: noticeBox
        function open() {
            active = true
            item.open()
        }
        active: false
        sourceComponent: Component {
            GMessageBox {
                objectName: "followMasterNotice"
                title: home.qtr("提示")
                content1: home.qtr("跟随工艺配置文件保存成功，请进行组态并同步到控制器。若组态已同步,请重启控制器！")
                type: type_OnlyOk
            }
        }
    }
}
