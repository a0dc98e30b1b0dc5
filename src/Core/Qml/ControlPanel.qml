import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Layouts 1.14
import TPControls 1.0

// The control panel over the body area: the sub-page column at the right (motion page,
// mechanical-unit page) and the sub-page area beside it; the strip at the left closes it.
Rectangle {
    id: root
    objectName: "controlPanel"

    readonly property alias currSubPage: d.currentSubPage

    // Also before the first opening: the sub-pages are read first, so the choice is kept.
    function switchControlPanalPage(pageIndex) {
        d.loadSubPages()
        if (pageIndex >= 0 && pageIndex <= d.subPageFiles.length - 1)
            d.currentSubPage = pageIndex
    }
    function close() {
        if (typeof _log !== "undefined" && _log)
            _log.recordOperation(TR.qtr("关闭控制面板"))
        root.visible = false
    }

    color: "#60000000"

    QtObject {
        id: d
        property int currentSubPage: 0
        property var subPageImages: []
        property var subPageFiles: []

        function loadSubPages() {
            if (typeof _controlPanel === "undefined" || !_controlPanel)
                return
            var files = _controlPanel.getSubPageQml()
            subPageImages = _controlPanel.getSubPageImage().slice(0, files.length)
            if (JSON.stringify(files) !== JSON.stringify(subPageFiles))
                subPageFiles = files
        }
    }

    // Clicks and hovering never reach the page underneath.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    MouseArea {
        objectName: "controlPanelCloseStrip"
        x: 0
        width: parent.width - sideColumn.width - pageArea.width
        height: parent.height
        onClicked: root.close()
    }

    Rectangle {
        id: pageArea
        x: sideColumn.x - width
        width: 560
        height: parent.height
        color: GColor.bGray1

        StackLayout {
            anchors.fill: parent
            currentIndex: d.currentSubPage
            Repeater {
                model: d.subPageFiles
                Loader {
                    source: modelData
                }
            }
        }
    }

    Rectangle {
        id: sideColumn
        x: parent.width - width
        width: 72
        height: parent.height
        color: GColor.grayB1

        MouseArea {
            id: closeArea
            objectName: "controlPanelClose"
            width: 72
            height: 56
            onClicked: root.close()
            Image {
                anchors.centerIn: parent
                width: 20
                height: 20
                source: "qrc:/resource/close.png"
            }
        }

        Column {
            y: closeArea.height
            spacing: 4
            Repeater {
                id: subPageButtons
                model: d.subPageImages
                MouseArea {
                    objectName: "subPageButton" + index
                    width: 72
                    height: 56
                    onClicked: d.currentSubPage = index
                    Rectangle {
                        anchors.centerIn: parent
                        width: 48
                        height: 48
                        radius: 4
                        color: d.currentSubPage === index ? GColor.gray1 : GColor.grayB3
                        border.width: d.currentSubPage === index ? 2 : 0
                        border.color: GColor.b10
                        Image {
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            source: modelData
                        }
                    }
                }
            }
        }
    }

    onVisibleChanged: {
        if (!visible)
            return
        d.loadSubPages()
        root.forceActiveFocus()
    }
}
