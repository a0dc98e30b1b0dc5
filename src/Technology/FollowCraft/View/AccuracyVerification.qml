import QtQuick 2.14
import QtQuick.Controls 2.14 as QQC2
import TPTemplates 1.0 as TPV
import TPControls 1.0

// Sub-page "精度验证": a workpiece seen by the camera (typed in) and the same workpiece taught
// with the robot after the belt moved on show how well the camera's conversion and the
// encoder resolution agree.
Rectangle {
    id: page
    objectName: "accuracyVerification"

    signal sigClose()

    readonly property bool discBelt: typeof _follow !== "undefined" && _follow && _follow.beltType === 1
    readonly property int beltIndex: typeof _follow !== "undefined" && _follow && _follow.beltIndex !== undefined
                                     ? _follow.beltIndex : 0
    property string resolutionText: ""
    // Scrolled past the last row: the height of the message bar over the page's bottom.
    readonly property int bottomRoom: 48

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    function refresh() {
        var r = typeof _follow !== "undefined" && _follow ? _follow.encoderResolution : undefined
        resolutionText = r !== undefined ? String(r) : ""
    }
    function fix(field) {
        var v = Number(field.text)
        if (field.text !== "" && !isNaN(v))
            field.text = v.toFixed(3)
    }
    function calculate() {
        record("点击 跟随工艺->精度验证->计算")
        var vision = [visionX.text, visionY.text, visionA.text, photoPos.text]
        var taught = [teachX.text, teachY.text, teachA.text, teachPos.text]
        var r = _follow.calAccuracy(vision, taught)
        if (r && r.length === 7) {
            var shown = [convX, convY, convA, move, errX, errY, errA]
            for (var i = 0; i < 7; ++i)
                shown[i].value = r[i]
        }
        var inputs = [visionX, visionY, visionA, teachX, teachY, teachA]
        for (var k = 0; k < inputs.length; ++k)
            fix(inputs[k])
    }

    color: GColor.gray1
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    MouseArea { anchors.fill: parent }

    component Value: Row {
        property string label
        property string value: ""
        property string unit
        spacing: 8
        height: 28
        Text {
            textFormat: Text.PlainText
            width: 28; height: 28
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16; color: GColor.gray8
            text: parent.label
        }
        Text {
            textFormat: Text.PlainText
            width: 110; height: 28
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16; color: GColor.bGray10
            elide: Text.ElideRight
            text: parent.value
        }
        Text {
            textFormat: Text.PlainText
            height: 28
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16; color: GColor.gray7
            text: parent.unit
        }
    }
    component Input: Row {
        property string label
        property string unit
        property alias text: edit.text
        property alias editType: edit.editType
        property int editWidth: 112
        spacing: 8
        height: 32
        Text {
            textFormat: Text.PlainText
            width: 20; height: 32
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16; color: GColor.gray8
            text: parent.label
        }
        GLineEdit {
            id: edit
            minWitdh: parent.editWidth
            maximumLength: 17
            keyboardHints: TPV.TP.KbDigits
            keyboardTitle: parent.label
            editType: 7
            text: "0.000"
        }
        Text {
            textFormat: Text.PlainText
            height: 32
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16; color: GColor.gray7
            text: parent.unit
        }
    }
    component Group: Rectangle {
        property string title
        default property alias content: inner.children
        width: 240
        height: inner.height + 44
        radius: 4
        color: "transparent"
        border.color: GColor.bGray5
        Text {
            textFormat: Text.PlainText
            x: 12; y: 8
            font.pixelSize: 16; font.bold: true; color: GColor.gray8
            text: parent.title
        }
        Column {
            id: inner
            x: 16; y: 36
            spacing: 8
        }
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 48
        color: GColor.grayB3
        Text {
            textFormat: Text.PlainText
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 18; color: GColor.gray8
            text: page.qtr("传送带") + page.beltIndex + page.qtr(": 精度验证")
        }
        GButton {
            objectName: "close"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 72; height: 32
            text: page.qtr("关闭")
            onClicked: {
                page.record("点击 跟随工艺->精度验证->关闭")
                page.sigClose()
            }
        }
    }

    // Below the title the page scrolls: in the program's body area the message bar lies over
    // its bottom, and the lower rows must come up above it.
    Flickable {
        id: scroll
        objectName: "accuracyScroll"
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: content.height + page.bottomRoom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        QQC2.ScrollBar.vertical: QQC2.ScrollBar {
            policy: QQC2.ScrollBar.AlwaysOn
            visible: scroll.contentHeight > scroll.height
        }

        Item {
            id: content
            width: scroll.width
            height: childrenRect.height + 12
            Text {
                textFormat: Text.PlainText
                id: resolutionLine
                objectName: "resolutionLine"
                x: 24
                y: 12
                font.pixelSize: 16; color: GColor.gray8
                text: page.qtr("当前编码器分辨率:") + page.resolutionText + "  " + (page.discBelt ? "pulse/°" : "pulse/mm")
            }

            Column {
                id: inputs
                x: 24
                anchors.top: resolutionLine.bottom
                anchors.topMargin: 12
                spacing: 10
                Group {
                    title: page.qtr("视觉坐标(手动输入)")
                    Input { id: visionX; objectName: "visionX"; label: "X"; unit: "mm" }
                    Input { id: visionY; objectName: "visionY"; label: "Y"; unit: "mm" }
                    Input { id: visionA; objectName: "visionA"; label: "A"; unit: "°" }
                }
                Group {
                    title: page.qtr("示教坐标(自动输入)")
                    Input { id: teachX; objectName: "teachX"; label: "X"; unit: "mm" }
                    Input { id: teachY; objectName: "teachY"; label: "Y"; unit: "mm" }
                    Input { id: teachA; objectName: "teachA"; label: "A"; unit: "°" }
                }
            }

            Column {
                x: 284
                anchors.top: inputs.top
                spacing: 10
                Group {
                    width: 250
                    title: page.qtr("传送带拍照位置")
                    Input { id: photoPos; objectName: "photoPos"; label: ""; editType: 8; editWidth: 200; text: "0" }
                    GButton {
                        objectName: "takePhoto"
                        height: 32; autoWidth: true
                        text: page.qtr("取当前位置")
                        onClicked: {
                            page.record("点击 跟随工艺->精度验证->传送带拍照位置->取当前位置")
                            var r = _follow.getPosPhoto()
                            if (r && r.length === 1)
                                photoPos.text = r[0]
                        }
                    }
                }
                Group {
                    width: 250
                    title: page.qtr("传送带示教位置")
                    Input { id: teachPos; objectName: "teachPos"; label: ""; editType: 8; editWidth: 200; text: "0" }
                    GButton {
                        objectName: "takeTeach"
                        height: 32; autoWidth: true
                        text: page.qtr("取当前位置")
                        onClicked: {
                            page.record("点击 跟随工艺->精度验证->传送带示教位置->取当前位置")
                            var r = _follow.getPosTeach()
                            if (r && r.length === 4) {
                                teachX.text = r[0]
                                teachY.text = r[1]
                                teachA.text = r[2]
                                teachPos.text = r[3]
                            }
                        }
                    }
                }
                GButton {
                    objectName: "calculate"
                    width: 88; height: 32
                    text: page.qtr("计算")
                    onClicked: page.calculate()
                }
            }

            Column {
                x: 554
                anchors.top: inputs.top
                spacing: 10
                Group {
                    width: 222
                    title: page.qtr("视觉坐标转化值")
                    Value { id: convX; objectName: "convX"; label: "X:"; unit: "mm" }
                    Value { id: convY; objectName: "convY"; label: "Y:"; unit: "mm" }
                    Value { id: convA; objectName: "convA"; label: "A:"; unit: "°" }
                }
                Group {
                    width: 222
                    title: page.qtr("移动距离")
                    Value { id: move; objectName: "move"; label: ""; unit: "mm" }
                }
                Group {
                    width: 222
                    title: page.qtr("误差值")
                    Value { id: errX; objectName: "errX"; label: "X:"; unit: "mm" }
                    Value { id: errY; objectName: "errY"; label: "Y:"; unit: "mm" }
                    Value { id: errA; objectName: "errA"; label: "A:"; unit: "°" }
                }
            }
        }
    }
}
