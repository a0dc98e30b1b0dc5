import QtQuick 2.14
import TPControls 1.0
import "qrc:/Qml/ControlPanel"

// Moves the robot to the selected point while the operator holds "执行运行".  The move is
// hold-to-run: whatever ends the press (release, a pointer taken away, the panel or its page
// hidden or closed, the window or the application losing focus, the panel destroyed) sends
// the stop, once, for every move that started.  For robot points a tool or work object that
// no longer matches the controller's refuses the start and stops a running move.
Rectangle {
    id: root
    objectName: "moveToPointPanel"

    property int pointType: 0          // 0 robot points, 1 joint points
    property var editor: null          // m_robotPointEditor or m_jointPointEditor
    property string pointName: ""
    property int toolNo: 0
    property int wobjNo: 0
    property bool isConsistent: true
    property int axisNumber: 6
    property bool showToolWobj: false  // controllers newer than V4R24C5
    property int lastMethod: 0
    readonly property bool moving: d.started
    readonly property var methods: pointType === 1 ? ["MovAbsJ"]
                                   : axisNumber === 4 ? ["Movj", "Movl", "Jump", "JumpL"] : ["Movj", "Movl"]
    readonly property bool isJump: pointType === 0 && methodBox.currentIndex >= 2

    signal closed()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function tip(level, text) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.addGlobalTipPopup(0, level, qtr(text))
    }
    function numberList(prefix) {
        var out = []
        for (var i = 0; i < 16; ++i)
            out.push(prefix + i)
        return out
    }
    function checkConsistency() {
        if (pointType !== 0 || !editor) {
            isConsistent = true
            return
        }
        isConsistent = editor.checkToolAndWojNo(toolBox.currentIndex, wobjBox.currentIndex)
    }
    // The row clicked last gives the tool and work object; the lists follow them.
    function setToolAndWobj(tool, wobj) {
        toolNo = tool
        wobjNo = wobj
        toolBox.currentIndex = Math.max(0, Math.min(15, tool))
        wobjBox.currentIndex = Math.max(0, Math.min(15, wobj))
        checkConsistency()
    }
    function open() {
        if (editor && pointType === 0) {
            axisNumber = editor.getRobotAxisNumber()
            showToolWobj = editor.rcVersionIsNewerThanV4R24C5()
        }
        methodBox.currentIndex = lastMethod < methods.length ? lastMethod : 0
        checkConsistency()
        visible = true
    }
    function close() {
        visible = false   // a held press ends here ("hidden")
        closed()
    }
    function jumpValue(i) {
        var c = jumpRepeater.itemAt(i)
        return c ? (Number(c.children[1].text) || 0) : 0
    }
    function startMove() {
        record("点击 运动到点->按下")
        d.started = false
        if (!editor)
            return
        if (pointType === 0) {
            // The flag as the lists and the controller's signals left it: the press asks the
            // controller nothing; the move's own check runs with its start.
            if (!isConsistent) {
                tip(2, "使用的工具工件号与系统当前的不一致！")
                return
            }
            d.started = editor.moveToPoint(methodBox.currentIndex, toolBox.currentIndex, wobjBox.currentIndex,
                                           root.jumpValue(0), root.jumpValue(1), root.jumpValue(2))
        } else {
            d.started = editor.moveToPoint(methodBox.currentIndex)
        }
    }
    function endMove(reason) {
        if (!d.started)
            return
        d.started = false
        if (editor)
            editor.stopMove()
        record("点击 运动到点->松开")
        d.lastStopReason = reason
    }

    QtObject {
        id: d
        property bool started: false
        property string lastStopReason: ""
    }

    visible: false
    width: 330
    height: column.height + 24
    radius: 8
    color: GColor.gray1
    border.color: GColor.bGray5
    z: 20

    onIsConsistentChanged: if (!isConsistent && hold.held) hold.end("tool or work object changed")

    Connections {
        target: root.pointType === 0 ? root.editor : null
        ignoreUnknownSignals: true
        function onSigToolAndWobjIdChanged() { root.checkConsistency() }
    }
    // The controller side ended the move (its tool or work object changed): the press ends
    // here too, without a second stop.
    Connections {
        target: root.editor
        ignoreUnknownSignals: true
        function onSigMoveStopped() {
            if (!d.started)
                return
            d.started = false
            root.record("点击 运动到点->松开")
            hold.end("stopped by the controller")
        }
    }

    MouseArea { anchors.fill: parent }   // presses beside the controls stay on the panel
    GCloseButton {
        objectName: "moveToPointClose"
        anchors.right: parent.right
        anchors.top: parent.top
        z: 1
        onClicked: root.close()
    }

    Column {
        id: column
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 10

        Item {
            width: parent.width
            height: 28
            Text {
                textFormat: Text.PlainText
                objectName: "moveToPointTitle"
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: root.qtr("执行运动到点") + "(" + root.pointName + ")"
                font.pixelSize: 16
                font.bold: true
                color: GColor.gray8
                elide: Text.ElideRight
            }
        }
        Row {
            spacing: 8
            Text { width: 80; height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("运动方式"); font.pixelSize: 14; color: GColor.gray8 }
            GComboBox {
                id: methodBox
                objectName: "moveMethodBox"
                width: column.width - 88
                height: 32
                translate: false
                model: root.methods
                onActivated: root.lastMethod = index
            }
        }
        Row {
            spacing: 8
            visible: root.pointType === 0 && root.showToolWobj
            GComboBox {
                id: toolBox
                objectName: "moveToolBox"
                width: (column.width - 8) / 2
                height: 32
                translate: false
                model: root.numberList("Tool ")
                onActivated: root.checkConsistency()
            }
            GComboBox {
                id: wobjBox
                objectName: "moveWobjBox"
                width: (column.width - 8) / 2
                height: 32
                translate: false
                model: root.numberList("Wobj ")
                onActivated: root.checkConsistency()
            }
        }
        Text {
            objectName: "moveInconsistentText"
            visible: root.pointType === 0 && !root.isConsistent
            width: parent.width
            wrapMode: Text.Wrap
            text: root.qtr("使用的工具工件号与系统当前的不一致！")
            font.pixelSize: 13
            color: GColor.r6
        }
        Row {
            spacing: 6
            visible: root.isJump
            Repeater {
                id: jumpRepeater
                model: ["LH", "MH", "RH"]
                Column {
                    spacing: 2
                    width: (column.width - 12) / 3
                    Text { textFormat: Text.PlainText; text: modelData; font.pixelSize: 13; color: GColor.gray8 }
                    GLineEdit {
                        objectName: "jump" + modelData
                        width: parent.width
                        height: 32
                        editType: 7
                        text: "0.000"
                        keyboardTitle: modelData
                    }
                }
            }
        }
        Rectangle {
            id: runButton
            objectName: "moveRunButton"
            width: parent.width
            height: 44
            radius: 4
            color: hold.held ? GColor.brandColor11 : GColor.brandColor10
            Text {
                anchors.centerIn: parent
                text: root.qtr("执行运行")
                font.pixelSize: 16
                color: "white"
            }
            HoldToRun {
                id: hold
                objectName: "moveToPointHold"
                anchors.fill: parent
                onStarted: root.startMove()
                onStopped: root.endMove(reason)
            }
        }
    }
}
