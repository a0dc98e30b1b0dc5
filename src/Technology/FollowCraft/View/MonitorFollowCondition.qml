import QtQuick 2.14
import TPControls 1.0
import "Monitor"

// The conveyor monitor, a sub-page of the conveyor-tracking page: the working data of one
// belt and the vision data of the one-to-many link, one tab each.
Rectangle {
    id: root
    objectName: "monitorFollowCondition"

    // Asks the conveyor-tracking page to close this sub-page.
    signal sigClose()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    // The sub-page area of the conveyor-tracking page holds this page at index 1.
    function close() {
        record("点击 跟随工艺->监控->关闭")
        sigClose()
        for (var p = root.parent; p; p = p.parent) {
            if (typeof p.closeSubPage === "function") {
                p.closeSubPage(1)
                return
            }
        }
        root.visible = false
    }

    width: 800
    height: 404
    color: GColor.bGray1

    GTabBarArch {
        id: tabs
        objectName: "monitorTabs"
        x: 12
        y: 8
        width: parent.width - 24 - 84
        height: 36
        itemWidth: 108
        bgColor: root.color
        titleList: [root.qtr("工况数据"), root.qtr("视觉数据")]
        currentIndex: 0
    }

    GGeneralButton {
        objectName: "monitorClose"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 10
        width: 72
        height: 30
        text: root.qtr("关闭")
        font.pixelSize: 14
        onClicked: root.close()
    }

    Item {
        id: stack
        x: 12
        y: tabs.y + tabs.height
        width: parent.width - 24
        height: parent.height - y - 8
        MonitorCondition {
            objectName: "monitorCondition"
            anchors.fill: parent
            visible: tabs.currentIndex === 0
        }
        MonitorVision {
            objectName: "monitorVision"
            anchors.fill: parent
            visible: tabs.currentIndex === 1
        }
    }
}
