import QtQuick 2.14
import QtQuick.Controls 2.14 as C
import TPControls 1.0

// A drop-down of text items under a tool-bar button; `triggered(index)` after a click on an
// enabled item, the menu closed.
C.Popup {
    id: root

    property var items: []          // texts
    property var enabledItems: []   // false disables the item of that index
    property var icons: []          // picture per item, optional
    property real itemHeight: 34

    signal triggered(int index)

    // The items are made when the menu first opens, then kept: most visits never open it.
    property bool made: false
    onAboutToShow: made = true

    padding: 0
    modal: false
    closePolicy: C.Popup.CloseOnPressOutside | C.Popup.CloseOnEscape
    height: items.length * itemHeight + 8
    background: Rectangle {
        radius: 4
        color: "white"
        border.color: GColor.bGray4
    }
    contentItem: Column {
        topPadding: 4
        Repeater {
            model: root.made ? root.items : []
            delegate: Rectangle {
                readonly property bool itemEnabled: root.enabledItems[index] !== false
                objectName: "menuItem_" + modelData
                width: root.width
                height: root.itemHeight
                color: area.containsMouse && itemEnabled ? GColor.grayB2 : "transparent"
                Row {
                    x: 16
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Image {
                        visible: !!root.icons[index]
                        source: root.icons[index] || ""
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: modelData
                        font.pixelSize: 14
                        color: itemEnabled ? GColor.gray8 : GColor.gray4
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: itemEnabled
                    onClicked: {
                        root.close()
                        root.triggered(index)
                    }
                }
            }
        }
    }
}
