import QtQuick 2.14
import TPControls 1.0

// Wizard page: the accuracy of the calibration the controller has just computed.
Item {
    id: root
    objectName: "calibrationResultPage"

    readonly property var titles: ["X方向平均误差", "Y方向平均误差", "X方向最大误差", "Y方向最大误差",
        "X方向单位像素尺寸", "Y方向单位像素尺寸", "标定工具X方向偏差", "标定工具Y方向偏差"]
    property var values: ["0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"]

    function refresh() {
        var v = _calib.getCalibResult()
        if (v.length === _calib.getCalibResultParamsCount() && v.length === titles.length)
            values = v
    }
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    Text {
        x: 16
        y: 20
        text: TR.qtr("误差")
        font.pixelSize: 16
        font.weight: Font.Medium
        color: GColor.gray8
    }
    CalibResultGrid {
        x: 16
        y: 60
        columnSpacing: 72
        titles: root.titles
        values: root.values
    }
}
