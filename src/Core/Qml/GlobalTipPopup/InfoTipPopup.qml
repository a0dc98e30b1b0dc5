import QtQuick 2.14
import TPControls 1.0

// A tip that closes itself `lifetimeMs` after it appears.
TipBase {
    id: tip
    objectName: "infoTip"
    property int lifetimeMs: 1500
    width: Math.max(280, Math.min(592, label.implicitWidth + 64))
    height: label.lineCount > 1 ? 48 + label.font.pixelSize + 4 : 48

    Text {
        id: label
        objectName: "tipText"
        x: 48
        width: 528
        anchors.verticalCenter: parent.verticalCenter
        text: tip.tipInfo
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: GColor.gray8
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Timer {
        id: lifetime
        interval: tip.lifetimeMs
        onTriggered: tip.destroySig(tip.index)
    }
    onShown: lifetime.start()
}
