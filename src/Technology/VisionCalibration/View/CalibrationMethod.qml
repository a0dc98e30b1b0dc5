import QtQuick 2.14
import TPControls 1.0

// Wizard page: how the nine points are taught (all by hand, three corners, or the centre).
Item {
    id: root
    objectName: "calibrationMethodPage"

    readonly property var options: ["手动标定", "半自动标定", "全自动标定"]

    onVisibleChanged: if (visible) radio.selectedIndex = _calib.getCalibMethod()
    Component.onCompleted: if (visible) radio.selectedIndex = _calib.getCalibMethod()

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        spacing: 24
        Text {
            text: TR.qtr("选择标定方式")
            font.pixelSize: 16
            font.weight: Font.Medium
            color: GColor.gray8
        }
        GRadio {
            id: radio
            objectName: "calibMethodRadio"
            isHorizontal: false
            spacingValue: 16
            maxContentLength: 300
            optionList: root.options.map(function (t) { return TR.qtr(t) })
            enableList: [true, true, true]
            onClicked: {
                _log.recordOperation(TR.qtr("点击 视觉标定->标定方式->") + TR.qtr(root.options[selectedIndex]))
                _calib.setCalibMethod(selectedIndex)
            }
        }
    }
}
