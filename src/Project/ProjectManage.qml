import QtQuick 2.14

// The project manager's page in its least form: the number of projects on the controller.
Rectangle {
    color: "#F5F6F8"

    Text {
        objectName: "projectCount"
        anchors.centerIn: parent
        font.pixelSize: 18
        color: "#303133"
        text: {
            var count = typeof m_projectManage !== "undefined" ? m_projectManage.getProjectCount() : -1
            var title = typeof TR !== "undefined" ? TR.qtr("工程管理") : "工程管理"
            return count < 0 ? title : title + ": " + count
        }
    }
}
