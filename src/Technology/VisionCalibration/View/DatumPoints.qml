import QtQuick 2.14
import TPTemplates 1.0 as TPV
import TPControls 1.0
import "qrc:/Qml/ControlPanel"

// Wizard page 3: the base points of the current calibration coordinate system (two on a
// four-axis robot, three otherwise), their kind and the associated work object.
Item {
    id: root
    objectName: "datumPointsPage"

    property int currentPoint: 0
    property bool loading: false
    readonly property string logPrefix: "点击 视觉标定->基准点示教->"
    // The kind applies only to a camera carried on J2 or J5.
    property bool kindShown: false

    function qtr(text) { return typeof TR !== "undefined" ? TR.qtr(text) : text }
    function record(text) { if (typeof _log !== "undefined") _log.recordOperation(text) }

    // The robot's axis count from the page object (six when it does not tell).
    function axisCount() {
        return typeof _calib.getAxisCount === "function" ? _calib.getAxisCount() : 6
    }

    function jointTexts() {
        var out = []
        for (var i = 0; i < joints.count; ++i)
            out.push(joints.itemAt(i).text)
        return out
    }

    function showPoint(values) {
        loading = true
        for (var i = 0; i < joints.count && i < values.length; ++i)
            joints.itemAt(i).text = String(values[i])
        loading = false
    }

    function save() {
        if (loading)
            return
        _calib.setBasePointType(kind.selectedIndex)
        _calib.setWobjId(wobj.currentIndex)
        _calib.setBasePoint(currentPoint, jointTexts())
    }

    function refresh() {
        var method = _calib.getCameraInstallMethod()
        kindShown = method === 2 || method === 4
        tabs.titleList = axisCount() === 4
                ? [qtr("基准点1"), qtr("基准点2")]
                : [qtr("基准点1"), qtr("基准点2"), qtr("基准点3")]
        loading = true
        kind.selectedIndex = _calib.getBasePointType()
        wobj.currentIndex = _calib.getWobjId()
        loading = false
        var values = _calib.getBasePoint(currentPoint)
        if (values.length === _calib.getJPosParamsCount())
            showPoint(values)
    }

    // A move started by holding the button stops however the hold ends: release, a press
    // taken away, the page hidden or destroyed.
    property bool moving: false
    function stopMove() {
        if (!moving)
            return
        moving = false
        _calib.stopMoveToPos()
    }

    onVisibleChanged: if (visible) refresh(); else stopMove()
    Component.onDestruction: stopMove()
    Component.onCompleted: if (visible) refresh()

    Row {
        id: kindRow
        x: 16; y: 20
        height: 32
        spacing: 16
        visible: root.kindShown
        Text { height: 32; text: root.qtr("类型"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
        GRadio {
            id: kind
            objectName: "datumKind"
            anchors.verticalCenter: parent.verticalCenter
            optionList: [root.qtr("末端工具标定基准点"), root.qtr("相机视野中心标定基准点")]
            maxContentLength: 400
            spacingValue: 24
            selectedIndex: 0
            onClicked: {
                root.record(root.logPrefix + "基准点类型(" + optionList[selectedIndex] + ")")
                root.save()
            }
        }
    }

    GTabBar {
        id: tabs
        objectName: "datumTabs"
        x: 16
        y: root.kindShown ? 60 : 26
        height: 32
        isAutoWidth: true
        titleList: [root.qtr("基准点1"), root.qtr("基准点2"), root.qtr("基准点3")]
        onCurrentIndexChanged: {
            if (root.currentPoint === currentIndex)
                return
            root.record(root.logPrefix + "基准点" + (currentIndex + 1))
            root.currentPoint = currentIndex
            root.refresh()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 50
        y: tabs.y
        spacing: 12
        GButton {
            objectName: "datumMoveButton"
            width: 96; height: 32
            fontSize: 14
            text: root.qtr("运动到点")
            selected: datumHold.held
            // The shared press area ends the hold on every road (release, cancel, hidden,
            // disabled, destroyed, focus lost); each end stops the move.
            HoldToRun {
                id: datumHold
                objectName: "datumMoveHold"
                anchors.fill: parent
                onStarted: {
                    root.record(root.logPrefix + "运动到点->按下")
                    root.moving = true
                    _calib.moveToJPosStart(_calib.getBasePoint(root.currentPoint))
                }
                onStopped: {
                    root.record(root.logPrefix + "运动到点->松开")
                    root.stopMove()
                }
            }
        }
        GButton {
            objectName: "datumTakeButton"
            width: 96; height: 32
            fontSize: 14
            text: root.qtr("取当前点")
            onClicked: {
                root.record(root.logPrefix + "取当前点")
                replaceBox.open()
            }
        }
    }

    Grid {
        id: jointGrid
        x: 16
        anchors.top: tabs.bottom
        anchors.topMargin: 20
        rows: 2; columns: 3
        rowSpacing: 16; columnSpacing: 24
        Repeater {
            id: joints
            model: 6
            Row {
                property alias text: jointField.text
                spacing: 8
                Text { textFormat: Text.PlainText; width: 24; height: 32; text: "J" + (index + 1); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
                GLineEdit {
                    id: jointField
                    objectName: "datumJoint" + index
                    width: 190; height: 32
                    editType: 7
                    keyboardHints: TPV.TP.KbDigits
                    text: "0.000"
                    onEditingFinished: root.save()
                }
                Text { height: 32; text: "°"; font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
            }
        }
    }

    Row {
        x: 16
        anchors.top: jointGrid.bottom
        anchors.topMargin: 20
        spacing: 16
        Text { height: 32; text: root.qtr("选择关联的工件坐标系号"); font.pixelSize: 16; color: GColor.gray8; verticalAlignment: Text.AlignVCenter }
        GComboBox {
            id: wobj
            objectName: "datumWobj"
            width: 160; height: 32
            model: ["Wobj0", "Wobj1", "Wobj2", "Wobj3", "Wobj4", "Wobj5", "Wobj6", "Wobj7", "Wobj8",
                    "Wobj9", "Wobj10", "Wobj11", "Wobj12", "Wobj13", "Wobj14", "Wobj15"]
            translate: false
            // Only the work object: a refresh that moves the box must not overwrite points.
            onActivated: _calib.setWobjId(currentIndex)
        }
    }

    GMessageBox {
        id: replaceBox
        objectName: "datumReplaceBox"
        content1: root.qtr("是否确认替换当前基准点？")
        level: level_Info
        type: type_Ok
        onClosed: {
            if (btnId !== ok_Btn) {
                root.record(root.logPrefix + "取基准点->取消")
                return
            }
            root.record(root.logPrefix + "取基准点->确定")
            var values = _calib.getCurrentJPos()
            if (values.length !== _calib.getJPosParamsCount())
                return
            root.showPoint(values)
            _calib.setBasePoint(root.currentPoint, values)
        }
    }
}
