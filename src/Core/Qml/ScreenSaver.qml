import QtQuick 2.14

// The pendant's screen saver: pictures from the pendant's folder while "_screenSaver" says
// so; any press restarts its timers and is taken while the saver or the dimming shows.
MouseArea {
    id: root

    property bool showing: false
    property bool dimmed: false
    property var names: []
    property int next: 0
    readonly property var saver: typeof _screenSaver !== "undefined" ? _screenSaver : null
    readonly property string folder: "file:///home/vyx/vyxdata/ScreenSaver/"

    hoverEnabled: true
    propagateComposedEvents: true

    onPressed: {
        mouse.accepted = showing || dimmed
        if (saver)
            saver.restart()
        pictureTimer.stop()
    }

    Image { id: layerA; anchors.fill: parent; visible: false; fillMode: Image.PreserveAspectCrop }
    Image { id: layerB; anchors.fill: parent; visible: false; fillMode: Image.PreserveAspectCrop }

    Timer {
        id: pictureTimer
        interval: 10000
        repeat: true
        onTriggered: {
            var shown = layerA.visible ? layerA : layerB
            var hidden = layerA.visible ? layerB : layerA
            hidden.visible = true
            shown.visible = false
            root.next = (root.next + 1) % root.names.length
            shown.source = root.folder + root.names[root.next]
        }
    }

    Connections {
        target: root.saver
        ignoreUnknownSignals: true
        function onSigControlScreenSaver(isOpen) {
            if (!isOpen) {
                layerA.visible = false
                layerB.visible = false
                pictureTimer.stop()
                root.showing = false
                return
            }
            root.showing = true
            root.names = root.saver.getAllPictureName()
            if (root.names.length === 0)
                return
            layerA.source = root.folder + root.names[0]
            layerA.visible = true
            if (root.names.length > 1) {
                root.next = 1
                layerB.source = root.folder + root.names[1]
                pictureTimer.start()
            }
        }
        function onSigRestScreenState(isReset) { root.dimmed = isReset }
    }
}
