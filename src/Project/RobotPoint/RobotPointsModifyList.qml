import QtQuick 2.14
import TPControls 1.0
import TPSingleton 1.0
import TPTemplates 1.0 as TPV

// Batch change of robot points while a program may run: the operator ticks points (one by
// one, all, or a range of numbers), opens the offset page and applies the offsets; the right
// table shows each chosen point's total offset so far.  Nothing is kept between openings.
Rectangle {
    id: root
    objectName: "robotPointsModifyList"

    property string fileName: ""
    property int pointType: 0          // 0 global robot points, 1 local points of a program
    property bool isModified: false    // a batch change went through since the page opened
    property var rows: []              // [{no, name, label}] of the file, in table order
    property var ticked: ({})          // row -> true
    property int tickRevision: 0
    property var chosen: []            // [{no, name, label, row}] sorted by number
    property var offsetTexts: ({})     // number -> text
    property bool running: false
    readonly property alias editorPage: modifyEditor
    readonly property alias leftList: leftList
    readonly property alias rightList: rightList

    signal sigClosed()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function waiting(text) { Singleton.sigWaiting(text === "" ? "" : qtr(text)) }
    // With a key the tip stands until that operation goes well (withdraw).
    function tip(level, text, key) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.raiseTip(0, level, qtr(text), key || "")
    }
    // "P[0012]" -> 12, read in base 10; -1 when there are no digits between the brackets.
    function numberOf(name) {
        var m = /\[(\d+)\]/.exec(String(name))
        return m ? parseInt(m[1], 10) : -1
    }
    function load() {
        chosen = []
        ticked = ({})
        offsetTexts = ({})
        ++tickRevision
        tickAllBox.checked = false
        modifyEditor.clearOffsets()
        modifyEditor.visible = false
        modifyEditor.showBC = m_robotPointEditor.getRobotAxisNumber() > 4
        waiting("正在获取点位")
        var points = pointType === 0 ? m_robotPointEditor.readPoints(fileName)
                                     : (typeof _editor !== "undefined" && _editor ? _editor.getPoints(fileName) : [])
        waiting("")
        var out = []
        if (points && points.length > 0 && points[0].length === m_robotPointEditor.getPointValuesNumber()) {
            out = new Array(points.length)
            for (var i = 0; i < points.length; ++i)
                out[i] = { "no": numberOf(points[i][0]), "name": String(points[i][0]), "label": String(points[i][1]) }
        }
        rows = out
    }
    // The first chosen point with a higher number (binary search); chosen.length when none.
    function insertPosition(no) {
        var lo = 0, hi = chosen.length
        while (lo < hi) {
            var mid = (lo + hi) >> 1
            if (chosen[mid].no > no)
                hi = mid
            else
                lo = mid + 1
        }
        return lo
    }
    function tick(row, on) {
        if (row < 0 || row >= rows.length || !!ticked[row] === on)
            return
        record((on ? "点击 批量点位编辑->勾选行号" : "点击 批量点位编辑->取消勾选行号") + (row + 1))
        var list = chosen.slice()
        if (on) {
            ticked[row] = true
            var at = insertPosition(rows[row].no)
            list.splice(at, 0, { "no": rows[row].no, "name": rows[row].name, "label": rows[row].label, "row": row })
            chosen = list
            rightList.positionViewAtIndex(at, ListView.Contain)
        } else {
            delete ticked[row]
            for (var i = 0; i < list.length; ++i) {
                if (list[i].row === row) {
                    list.splice(i, 1)
                    break
                }
            }
            chosen = list
        }
        ++tickRevision
    }
    // Rebuilds the right table from every ticked row, in the left table's order.
    function rebuildChosen() {
        var list = []
        for (var i = 0; i < rows.length; ++i)
            if (ticked[i])
                list.push({ "no": rows[i].no, "name": rows[i].name, "label": rows[i].label, "row": i })
        chosen = list
        ++tickRevision
    }
    function tickAll(on) {
        record(on ? "点击 批量点位编辑->全部勾选" : "点击 批量点位编辑->全部取消勾选")
        var t = ({})
        if (on)
            for (var i = 0; i < rows.length; ++i)
                t[i] = true
        ticked = t
        rebuildChosen()
    }
    function selectRange(startText, endText) {
        if (startText === "" || endText === "")
            return false
        var from = parseInt(startText, 10), to = parseInt(endText, 10)
        if (from > to) {
            tip(2, "范围有误，起始值不可以大于结束值", "pointRange")
            return false
        }
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.withdraw("pointRange")
        record("点击 批量点位编辑->范围选取" + from + "-" + to)
        for (var i = 0; i < rows.length; ++i)
            if (rows[i].no >= from && rows[i].no <= to)
                ticked[i] = true
        rebuildChosen()
        return true
    }
    function refreshOffsets() {
        var texts = ({})
        for (var i = 0; i < chosen.length; ++i)
            texts[chosen[i].no] = m_robotPointEditor.getOffsetMsg(chosen[i].no)
        offsetTexts = texts
    }
    function chosenNumbers() {
        var out = new Array(chosen.length)
        for (var i = 0; i < chosen.length; ++i)
            out[i] = chosen[i].no
        return out
    }
    function runModify() {
        if (running)
            return
        running = true
        waiting("正在执行批量修改点")
        var result = m_robotPointEditor.modifyPts(fileName, chosenNumbers(), modifyEditor.coord,
                                                  modifyEditor.robotOffsets, modifyEditor.eOffsets)
        if (result === 0)
            isModified = true
        waiting("")
        running = false
        refreshOffsets()
    }
    function close() {
        record("点击 批量点位编辑->关闭")
        visible = false
        sigClosed()
        m_robotPointEditor.clearOffsets()
    }

    color: "white"
    visible: false
    onVisibleChanged: if (visible) load()

    MouseArea { anchors.fill: parent }

    Rectangle {
        id: head
        width: parent.width
        height: 48
        color: GColor.bGray4
        Text {
            textFormat: Text.PlainText
            objectName: "modifyListTitle"
            x: 16
            width: parent.width - 140
            anchors.verticalCenter: parent.verticalCenter
            text: root.qtr("点位热编辑") + "(" + root.fileName + ")"
            font.pixelSize: 16
            font.bold: true
            color: GColor.gray8
            elide: Text.ElideRight
        }
        GButton {
            objectName: "modifyListClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 84
            height: 34
            text: root.qtr("关闭")
            onClicked: root.close()
        }
    }

    Row {
        id: rangeRow
        x: 12
        y: head.height + 8
        spacing: 8
        Text { height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("点序号"); font.pixelSize: 14; color: GColor.gray8 }
        GLineEdit {
            id: rangeStart
            objectName: "rangeStart"
            minWitdh: 80
            editType: 2
            maximumLength: 4
            validator: TPV.GIntValidator { bottom: 0; top: 9999; leadingZeros: true }
            keyboardHints: TPV.TP.KbDigits
            enabled: root.rows.length > 0
        }
        Text { height: 32; verticalAlignment: Text.AlignVCenter; text: root.qtr("至"); font.pixelSize: 14; color: GColor.gray8 }
        GLineEdit {
            id: rangeEnd
            objectName: "rangeEnd"
            minWitdh: 80
            editType: 2
            maximumLength: 4
            validator: TPV.GIntValidator { bottom: 0; top: 9999; leadingZeros: true }
            keyboardHints: TPV.TP.KbDigits
            enabled: root.rows.length > 0
        }
        GButton {
            objectName: "rangeSelectButton"
            height: 32
            autoWidth: true
            fontSize: 14
            style: styleSecondDary
            enabled: root.rows.length > 0
            text: root.qtr("范围选取")
            onClicked: root.selectRange(rangeStart.text, rangeEnd.text)
        }
    }

    // Left: the file's points with their tick boxes.
    Rectangle {
        id: leftPane
        x: 12
        y: rangeRow.y + rangeRow.height + 8
        width: (parent.width - 36) * 0.42
        height: parent.height - y - 12
        border.color: GColor.bGray5
        Row {
            id: leftHead
            height: 36
            Repeater {
                model: [root.qtr("点集合"), root.qtr("标签")]
                Rectangle {
                    width: (leftPane.width - 44) / 2
                    height: 36
                    color: GColor.bGray4
                    Text { textFormat: Text.PlainText; x: 8; height: parent.height; verticalAlignment: Text.AlignVCenter; text: modelData; font.pixelSize: 14; color: GColor.gray8 }
                }
            }
            Rectangle {
                width: 44
                height: 36
                color: GColor.bGray4
                GCheckBox {
                    id: tickAllBox
                    objectName: "tickAllBox"
                    anchors.centerIn: parent
                    onClicked: root.tickAll(checked)
                }
            }
        }
        ListView {
            id: leftList
            objectName: "modifyLeftList"
            y: leftHead.height
            width: parent.width
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.rows.length
            delegate: Rectangle {
                readonly property var entry: root.rows[index]
                readonly property bool isTicked: (root.tickRevision, !!root.ticked[index])
                width: leftList.width
                height: 36
                color: index % 2 ? GColor.bGray3 : "white"
                Row {
                    Text { textFormat: Text.PlainText; width: (leftPane.width - 44) / 2; height: 36; leftPadding: 8; verticalAlignment: Text.AlignVCenter; text: entry ? entry.name : ""; font.pixelSize: 14; color: GColor.gray8 }
                    Text { textFormat: Text.PlainText; width: (leftPane.width - 44) / 2; height: 36; leftPadding: 8; verticalAlignment: Text.AlignVCenter; text: entry ? entry.label : ""; font.pixelSize: 14; color: GColor.gray8; elide: Text.ElideRight }
                    Item {
                        width: 44
                        height: 36
                        GCheckBox {
                            objectName: "tick_" + index
                            anchors.centerIn: parent
                            checked: isTicked
                            onClicked: {
                                root.tick(index, checked)
                                checked = Qt.binding(function () { return isTicked })
                            }
                        }
                    }
                }
            }
        }
    }

    // Right: the chosen points and their offsets so far.
    Rectangle {
        id: rightPane
        x: leftPane.x + leftPane.width + 12
        y: leftPane.y
        width: parent.width - x - 12
        height: leftPane.height - 44
        border.color: GColor.bGray5
        Row {
            id: rightHead
            height: 36
            Repeater {
                model: [root.qtr("待编辑点"), root.qtr("标签"), root.qtr("当前偏移总量")]
                Rectangle {
                    width: index === 2 ? rightPane.width - 180 : 90
                    height: 36
                    color: GColor.bGray4
                    Text { textFormat: Text.PlainText; x: 8; height: parent.height; verticalAlignment: Text.AlignVCenter; text: modelData; font.pixelSize: 14; color: GColor.gray8 }
                }
            }
        }
        ListView {
            id: rightList
            objectName: "modifyRightList"
            y: rightHead.height
            width: parent.width
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.chosen.length
            delegate: Rectangle {
                readonly property var entry: root.chosen[index]
                width: rightList.width
                height: 66
                color: index % 2 ? GColor.bGray3 : "white"
                Row {
                    Text { textFormat: Text.PlainText; width: 90; height: 66; leftPadding: 8; verticalAlignment: Text.AlignVCenter; text: entry ? entry.name : ""; font.pixelSize: 14; color: GColor.gray8 }
                    Text { textFormat: Text.PlainText; width: 90; height: 66; leftPadding: 8; verticalAlignment: Text.AlignVCenter; text: entry ? entry.label : ""; font.pixelSize: 14; color: GColor.gray8; elide: Text.ElideRight }
                    Text {
                        textFormat: Text.PlainText
                        width: rightList.width - 180
                        height: 66
                        leftPadding: 8
                        rightPadding: 4
                        verticalAlignment: Text.AlignVCenter
                        text: entry && root.offsetTexts[entry.no] !== undefined ? root.offsetTexts[entry.no] : ""
                        font.pixelSize: 11
                        lineHeight: 0.95
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        color: GColor.gray7
                    }
                }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "chosenCount"
        x: rightPane.x
        y: rightPane.y + rightPane.height + 8
        height: 32
        verticalAlignment: Text.AlignVCenter
        text: root.qtr("已选个数") + ":" + root.chosen.length
        font.pixelSize: 14
        color: GColor.gray8
    }
    GButton {
        objectName: "batchEditButton"
        anchors.right: rightPane.right
        y: rightPane.y + rightPane.height + 6
        width: 110
        height: 34
        style: styleMain
        enabled: root.chosen.length > 0
        text: root.qtr("批量编辑")
        onClicked: modifyEditor.visible = true
    }

    RobotPointsModifyEditor {
        id: modifyEditor
        anchors.fill: parent
        onSigClosed: {
            root.waiting("正在获取偏移量")
            root.waiting("")
            offsetTimer.restart()
        }
        onSigRunModify: root.runModify()
    }
    Timer {
        id: offsetTimer
        interval: 500
        onTriggered: root.refreshOffsets()
    }
}
