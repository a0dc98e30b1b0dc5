import QtQuick 2.14

// The page of a library that is not part of this installation: it says which page it stands
// for. The frame that loads it sets pageTitle.
Rectangle {
    id: page

    property string pageTitle: ""
    readonly property var proxy: pageTitle !== "" && typeof _body !== "undefined" ? _body.getObj(pageTitle) : null

    color: "#F5F6F8"

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            objectName: "placeholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.pageTitle
            font.pixelSize: 20
            font.bold: true
            color: "#303133"
        }
        Text {
            objectName: "placeholderNote"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Placeholder page" + (page.proxy && page.proxy.pageClass ? " (" + page.proxy.pageClass + ")" : "")
            font.pixelSize: 14
            color: "#909399"
        }
    }
}
