import QtQuick 2.14
import TPControls 1.0

// Modal pop-up "编码器分辨率验证": two new taught positions check the stored resolution and,
// on a disc belt, where the disc's centre lies.  It covers the window's content area.
Rectangle {
    id: popup
    objectName: "encoderResolutionVerification"

    property bool discBelt: false
    readonly property string unit: discBelt ? "pulse/°" : "pulse/mm"
    readonly property int beltIndex: typeof _follow !== "undefined" && _follow && _follow.beltIndex !== undefined
                                     ? _follow.beltIndex : 0
    property Item attachTo: typeof winRect !== "undefined" ? winRect : null

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function open() { visible = true; forceActiveFocus() }
    function close() { visible = false }
    function take(row, which) {
        record("点击 跟随工艺->编码器分辨率验证->" + which)
        var pos = _follow.getConveyorPos()
        if (pos && pos.length === 4)
            row.setValues(pos)
    }

    Component.onCompleted: if (attachTo) parent = attachTo
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    visible: false
    z: 100
    color: "#80000000"

    MouseArea { anchors.fill: parent }   // modal: nothing below takes input

    Connections {
        target: typeof _follow !== "undefined" ? _follow : null
        ignoreUnknownSignals: true
        function onSigEncoderVerValue(resolution, error, deviation) {
            results.itemAt(0).value = String(resolution)
            results.itemAt(1).value = String(error)
            results.itemAt(2).value = typeof deviation === "number" ? deviation.toFixed(3) : String(deviation)
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 730
        height: 350
        radius: 4
        color: GColor.gray1

        Rectangle {
            id: titleBar
            width: parent.width
            height: 48
            radius: 4
            color: GColor.grayB3
            Text {
                textFormat: Text.PlainText
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 18
                color: GColor.gray8
                text: popup.qtr("传送带") + popup.beltIndex + popup.qtr(": 编码器分辨率验证")
            }
            GButton {
                objectName: "close"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 72
                height: 32
                text: popup.qtr("关闭")
                onClicked: {
                    popup.record("点击 跟随工艺->编码器分辨率验证->关闭")
                    popup.close()
                }
            }
        }

        Column {
            x: 24
            anchors.top: titleBar.bottom
            anchors.topMargin: 20
            spacing: 12

            CalibPointRow {
                id: point1
                objectName: "point1"
                buttonText: "取第一点"
                labels: ["X", "Y", "Z", "编码器"]
                onTake: popup.take(point1, "取第一点")
            }
            CalibPointRow {
                id: point2
                objectName: "point2"
                buttonText: "取第二点"
                onTake: popup.take(point2, "取第二点")
            }
            GButton {
                objectName: "calculate"
                width: 88
                height: 32
                text: popup.qtr("计算")
                onClicked: {
                    popup.record("点击 跟随工艺->编码器分辨率验证->计算")
                    _follow.calEncoderVerification(point1.values(), point2.values())
                    point1.fixDecimals()
                    point2.fixDecimals()
                }
            }
            Repeater {
                id: results
                model: popup.discBelt
                       ? [["本次分辨率", popup.unit], ["误差值", popup.unit], ["传送带运动位置偏差", "mm"]]
                       : [["本次分辨率", popup.unit], ["误差值", popup.unit], ["传送带运动方向偏差", "°"]]
                delegate: Row {
                    property string value: ""
                    objectName: "result" + index
                    spacing: 12
                    height: 24
                    Text {
                        textFormat: Text.PlainText
                        height: 24
                        verticalAlignment: Text.AlignVCenter
                        width: 160
                        font.pixelSize: 16
                        color: GColor.gray8
                        text: popup.qtr(modelData[0]) + ":"
                    }
                    Text {
                        textFormat: Text.PlainText
                        height: 24
                        verticalAlignment: Text.AlignVCenter
                        width: 120
                        font.pixelSize: 16
                        color: GColor.bGray10
                        text: parent.value
                    }
                    Text {
                        textFormat: Text.PlainText
                        height: 24
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 16
                        color: GColor.gray7
                        text: modelData[1]
                    }
                }
            }
        }
    }
}
