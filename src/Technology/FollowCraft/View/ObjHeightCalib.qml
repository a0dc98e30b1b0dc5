import QtQuick 2.14
import TPTemplates 1.0 as TPV
import TPControls 1.0

// Wizard page "工件高度校准": the height of each of the sixteen workpiece kinds, typed in or
// taken from the robot's current position on top of the workpiece.
BasePage {
    id: page
    objectName: "objHeightCalib"

    pageId: 2

    property var heights: ["0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                           "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"]
    property int selected: 0

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function param(type) {
        return typeof _follow !== "undefined" && _follow && typeof _follow.getParam === "function"
                ? _follow.getParam(type) : undefined
    }
    function setHeight(index, text) {
        var list = heights.slice()
        list[index] = text
        heights = list
        addValue("ObjHeights", heights)
    }
    function load() {
        var p = param(5)
        if (!p || !p["heights"] || p["heights"].length !== 16)
            return
        var list = []
        for (var i = 0; i < 16; ++i)
            list.push(String(p["heights"][i]))
        heights = list
        tmp["ObjHeights"] = heights
        saveCache()
        modifyed = false
    }

    onSelectedChanged: heightField.text = heights[selected]
    onHeightsChanged: heightField.text = heights[selected]
    onVisibleChanged: if (visible) load()
    Component.onCompleted: if (visible) load()
    onSigGetUiData: tmp["ObjHeights"] = heights
    onSigCancelSave: { if (lastTmp["ObjHeights"]) heights = lastTmp["ObjHeights"]; modifyed = false }

    Text {
        textFormat: Text.PlainText
        id: workLabel
        x: 24; y: 16
        font.pixelSize: 16; color: GColor.gray8
        text: page.qtr("工件:")
    }
    Grid {
        id: grid
        x: 24
        anchors.top: workLabel.bottom
        anchors.topMargin: 10
        columns: 4
        spacing: 8
        Repeater {
            model: 16
            delegate: GButton {
                objectName: "work" + index
                width: 80; height: 32
                text: String(index)
                selected: page.selected === index
                onClicked: {
                    page.record("工件高度->选中工件号" + index)
                    page.selected = index
                }
            }
        }
    }

    Canvas {
        id: pictureFrame
        x: 400; y: 16
        width: 366; height: 140
        onPaint: {
            var ctx = getContext("2d")
            ctx.clearRect(0, 0, width, height)
            ctx.strokeStyle = "#A0A4AC"
            ctx.lineWidth = 1
            ctx.setLineDash([4, 3])
            ctx.strokeRect(0.5, 0.5, width - 1, height - 1)
        }
        Image {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -10
            source: "../resource/obj_height.png"
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            font.pixelSize: 14; color: GColor.gray7
            text: page.qtr("工件高度")
        }
    }

    Row {
        x: 400
        anchors.top: pictureFrame.bottom
        anchors.topMargin: 16
        spacing: 12
        GButton {
            objectName: "takeHeight"
            height: 32; autoWidth: true
            text: page.qtr("取当前高度")
            onClicked: {
                page.record("点击 跟随工艺->工件高度->取当前高度")
                var h = _follow.getCurrentHeight()
                if (h !== "")
                    page.setHeight(page.selected, h)
            }
        }
        Text {
            textFormat: Text.PlainText
            height: 32
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16; color: GColor.gray8
            text: page.qtr("工件高度")
        }
        GLineEdit {
            id: heightField
            objectName: "height"
            minWitdh: 100
            maximumLength: 11
            keyboardHints: TPV.TP.KbDigits
            keyboardTitle: page.qtr("工件高度")
            editType: 7
            text: "0.00"
            onEditingFinished: page.setHeight(page.selected, text === "" ? "0.00" : text)
        }
        Text {
            height: 32
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16; color: GColor.gray7
            text: "mm"
        }
    }
}
