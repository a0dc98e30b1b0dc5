import QtQuick 2.14
import TPControls 1.0

// A tip with one operation: clicking the operation's text starts it and ends the tip.
TipBase {
    id: tip
    objectName: "operateTip"

    property int operateId: 0
    property string operationInfo
    signal executeOperateSig(int id)

    // The widths are fixed when the tip is made.
    property real tipWidth: 0
    property real operationWidth: 0
    Component.onCompleted: {
        var tipNatural = tipMeasure.implicitWidth
        var opNatural = operationMeasure.implicitWidth
        if (tipNatural + opNatural > 512) {
            if (opNatural > 512 - Math.min(tipNatural, 112)) {
                // The operation would be elided: the tip keeps up to 112 of its width.
                tipWidth = Math.min(tipNatural, 112)
                operationWidth = 592 - 80 - tipWidth
            } else {
                operationWidth = opNatural
                tipWidth = 592 - 80 - operationWidth
            }
        } else {
            tipWidth = tipNatural
            operationWidth = opNatural
        }
    }
    width: Math.max(280, Math.min(592, tipWidth + operationWidth + 80))

    Text { id: tipMeasure; visible: false; text: tip.tipInfo; textFormat: Text.PlainText; font.pixelSize: 14 }
    Text { id: operationMeasure; visible: false; text: tip.operationInfo; textFormat: Text.PlainText; font.pixelSize: 14 }

    Text {
        objectName: "tipText"
        x: 48
        width: tip.tipWidth
        anchors.verticalCenter: parent.verticalCenter
        text: tip.tipInfo
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: GColor.gray8
        elide: Text.ElideRight
    }
    Text {
        id: operation
        objectName: "tipOperation"
        property color stateColor: GColor.gray7
        x: parent.width - 16 - width
        width: tip.operationWidth
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: tip.operationInfo
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: stateColor
        elide: Text.ElideRight
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            hoverEnabled: true
            onEntered: operation.stateColor = GColor.r9
            onExited: operation.stateColor = GColor.gray7
            onPressed: operation.stateColor = GColor.r11
            onReleased: operation.stateColor = GColor.r9
            onClicked: {
                tip.executeOperateSig(tip.operateId)
                tip.destroySig(tip.index)
            }
        }
    }
}
