import QtQuick 2.14
import TPControls 1.0

// A tip that stays until its close mark is clicked.
TipBase {
    id: tip
    objectName: "closeTip"
    width: Math.max(280, Math.min(592, label.implicitWidth + 96))

    Text {
        id: label
        objectName: "tipText"
        x: 48
        width: Math.min(implicitWidth, 496)
        anchors.verticalCenter: parent.verticalCenter
        text: tip.tipInfo
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: GColor.gray8
        elide: Text.ElideRight
    }
    Image {
        objectName: "tipClose"
        width: 20
        height: 20
        x: parent.width - 16 - width
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/Resource/GlobalTipPopup/close.png"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: tip.destroySig(tip.index)
        }
    }
}
