import QtQuick 2.14
import TPControls 1.0

// Wizard page 5: the nine taught calibration points of the current coordinate system, the
// camera's pixel coordinates beside the robot's joints.
Item {
    id: root
    objectName: "ninePointsParamsPage"

    readonly property var columnTitles: ["序号", "相机X", "相机Y", "J1", "J2", "J3", "J4", "J5", "J6"]
    readonly property var columnWidths: [40, 91, 91, 91, 91, 91, 91, 91, 91]
    property var rows: []

    function qtr(text) { return typeof TR !== "undefined" ? TR.qtr(text) : text }

    function refresh() {
        var cameras = _calib.getNineCameraPos()
        var robots = _calib.getNineRobotPos()
        var count = _calib.getCalibPosCount()
        if (cameras.length !== count || robots.length !== count)
            return
        if (cameras[0].length !== _calib.getCameraPosParamsCount() || robots[0].length !== _calib.getJPosParamsCount())
            return
        var out = []
        for (var i = 0; i < count; ++i)
            out.push([String(i + 1), cameras[i][0], cameras[i][1]].concat(robots[i]))
        rows = out
    }

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    Rectangle {
        id: table
        objectName: "ninePointsTable"
        x: 16; y: 20
        width: 40 + 8 * 91 + 2
        height: 24 * 10 + 2
        border.color: GColor.grayB4
        color: "transparent"

        Column {
            x: 1; y: 1
            Row {
                Repeater {
                    model: root.columnTitles
                    Rectangle {
                        width: root.columnWidths[index]; height: 24
                        color: GColor.gray3
                        Text {
                            textFormat: Text.PlainText
                            anchors.fill: parent
                            text: root.qtr(modelData)
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: GColor.gray8
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            Repeater {
                model: root.rows
                Row {
                    objectName: "ninePointsRow" + index
                    readonly property var cells: modelData
                    Repeater {
                        model: cells
                        Rectangle {
                            width: root.columnWidths[index]; height: 24
                            color: "transparent"
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: GColor.gray3 }
                            Text {
                                textFormat: Text.PlainText
                                anchors.fill: parent
                                anchors.leftMargin: 2; anchors.rightMargin: 2
                                text: modelData
                                font.pixelSize: 12
                                color: GColor.gray8
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
