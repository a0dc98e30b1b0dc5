import QtQuick 2.14
import TPControls 1.0

// Wizard page: how the camera is mounted.  A four-axis robot offers the camera on J2 or J4,
// any other robot on J5 or J6; the drawing shows the chosen mounting.
Item {
    id: root
    objectName: "cameraInstallMethodPage"

    property int method: 0
    property int axisCount: 6
    readonly property var methodTexts: ["0-固定俯视式", "1-固定仰视式", "2-可移动式J2", "3-可移动式J4", "4-可移动式J5", "5-可移动式J6"]
    readonly property var drawings: axisCount === 4
        ? ["fix_up_to_down.png", "fix_down_to_up.png", "move_j2.png", "move_j4.png", "move_j5.png", "move_j6.png"]
        : ["fix_up_to_down_axis6.png", "fix_down_to_up_axis6.png", "move_j2.png", "move_j4.png", "move_j5.png", "move_j6.png"]

    function refresh() {
        method = _calib.getCameraInstallMethod()
        axisCount = _calib.getAxisCount()
    }
    function offered(i) {
        if (i === 2 || i === 3)
            return axisCount === 4
        if (i === 4 || i === 5)
            return axisCount !== 4
        return true
    }

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    Image {
        objectName: "installDrawing"
        x: 16
        // 20 below the step bar where there is room; in the shell's shorter page the drawing
        // moves up, and shrinks only where even that is not enough: it is always whole.
        y: Math.max(0, Math.min(20, root.height - 256))
        width: 416
        height: Math.min(256, root.height - y)
        fillMode: Image.PreserveAspectFit
        source: root.method >= 0 && root.method < root.drawings.length ? "../../resource/" + root.drawings[root.method] : ""
    }

    Text {
        x: 456
        y: 32
        text: TR.qtr("选择安装方式")
        font.pixelSize: 16
        font.weight: Font.Medium
        color: GColor.gray8
    }

    Grid {
        x: 456
        y: 71
        columns: 2
        rowSpacing: 16
        columnSpacing: 8
        Repeater {
            model: root.methodTexts.length
            GButton {
                objectName: "installMethodButton" + index
                visible: root.offered(index)
                height: 36
                autoWidth: true
                fontSize: 14
                text: TR.qtr(root.methodTexts[index])
                selected: index === root.method
                onClicked: {
                    _log.recordOperation(TR.qtr("点击 视觉标定->相机安装方式->") + text)
                    root.method = index
                    _calib.setCameraInstallMethod(index)
                }
            }
        }
    }
}
