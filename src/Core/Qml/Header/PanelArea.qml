import QtQuick 2.14

// A tap area of the header's right side: records the tap and opens the control panel.
MouseArea {
    property var bar
    property string recordText
    property int panelType: 0
    anchors.fill: parent
    onClicked: {
        bar.record(recordText)
        bar.sigPanelState(panelType)
    }
}
