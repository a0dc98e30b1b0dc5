import QtQuick 2.14
import TPControls 1.0

// Set-up step 1: belt type, encoder channel, work object and detection of the selected belt.
BasePage {
    id: page
    objectName: "followBasicParam"

    readonly property bool hasFollow: typeof _follow !== "undefined" && _follow !== null
    readonly property bool slave: hasFollow && _follow.isSlave
    readonly property real labelWidth: Math.min(150, Math.max(l0.implicitWidth, l1.implicitWidth, l2.implicitWidth, l3.implicitWidth))

    function fill(m) {
        if (!m)
            return
        beltType.currentIndex = Number(m["BeltType"])
        encoder.currentIndex = slave ? 8 : Number(m["EncoderId"])
        wobj.currentIndex = Number(m["WobjCoorId"])
        detect.currentIndex = Number(m["DetectType"])
    }
    function load() {
        if (!hasFollow)
            return
        var m = _follow.getParam(0)
        if (!m)
            return
        fill(m)
        tmp = {}
        for (var k of ["BeltType", "EncoderId", "WobjCoorId", "DetectType"])
            loadValue(k, Number(m[k]))
        if (slave)
            loadValue("EncoderId", 8)
        saveCache()
    }
    // The belt's work object must be one the belt can carry.
    function wobjAccepted() {
        var n = wobj.currentIndex
        if (n === 0) {
            wobjBox.content1 = qtr("关联工件坐标系为0，请选择正确的工件坐标系")
            wobjBox.open()
            return false
        }
        if (!hasFollow || typeof _follow.checkWobjCoorState !== "function")
            return true
        var state = _follow.checkWobjCoorState(n)
        if (state === 1) {
            wobjBox.content1 = qtr("Wobj%1的夹持属性未知,请选择外部工件").arg(n)
            wobjBox.open()
            return false
        }
        if (state === 2) {
            wobjBox.content1 = qtr("Wobj%1为夹持工件或可移动工件，请检查工件属性").arg(n)
            wobjBox.open()
            return false
        }
        return true
    }
    function beforeSave() { return wobjAccepted() }

    onVisibleChanged: if (visible) load()
    onSigbeforeNext: if (frame) frame.passNext = wobjAccepted()
    onSigCancelSave: { fill(lastTmp); tmp = JSON.parse(JSON.stringify(lastTmp)) }

    Connections {
        target: page.hasFollow ? _follow : null
        ignoreUnknownSignals: true
        function onSigIsSlaveChanged() {
            if (!_follow.isSlave)
                return
            page.load()
            _follow.setParam(0, page.tmp, false)
        }
    }

    Grid {
        x: 16
        y: 12
        columns: 2
        columnSpacing: 20
        rowSpacing: 12
        verticalItemAlignment: Grid.AlignVCenter
        Row {
            spacing: 8
            Text { textFormat: Text.PlainText; id: l0; width: page.labelWidth; text: page.qtr("传送带类型"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight }
            GComboBox {
                id: beltType
                objectName: "followBeltType"
                width: 140; height: 32
                model: ["直线型", "圆盘型"]
                enabled: !page.slave
                onActivated: { if (page.hasFollow) _follow.beltType = index; page.addValue("BeltType", index) }
            }
        }
        Row {
            spacing: 8
            Text { textFormat: Text.PlainText; id: l1; width: page.labelWidth; text: page.qtr("编码器通道"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight }
            GComboBox {
                id: encoder
                objectName: "followEncoderId"
                width: 140; height: 32
                model: ["0", "1", "2", "3", "4", "5", "6", "7", "以太网"]
                enabled: !page.slave
                onActivated: { if (page.hasFollow) _follow.encoderId = index; page.addValue("EncoderId", index) }
            }
        }
        Row {
            spacing: 8
            Text { textFormat: Text.PlainText; id: l2; width: page.labelWidth; text: page.qtr("关联工件坐标系"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight }
            GComboBox {
                id: wobj
                objectName: "followWobjCoorId"
                width: 140; height: 32
                model: ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"]
                onActivated: { if (page.hasFollow) _follow.coorNum = index; page.addValue("WobjCoorId", index) }
            }
        }
        Row {
            spacing: 8
            Text { textFormat: Text.PlainText; id: l3; width: page.labelWidth; text: page.qtr("检测方式"); font.pixelSize: 16; color: GColor.gray8; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight }
            GComboBox {
                id: detect
                objectName: "followDetectType"
                width: 140; height: 32
                model: ["视觉", "传感器", "视觉+传感器", "指令+视觉"]
                enabled: !page.slave
                onActivated: { if (page.hasFollow) _follow.detectType = index; page.addValue("DetectType", index) }
            }
        }
    }

    GMessageBox {
        id: wobjBox
        objectName: "followWobjBox"
        title: page.qtr("提示")
        level: level_Warning
        type: type_OnlyOk
    }
}
