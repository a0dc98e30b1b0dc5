import QtQuick 2.14
import QtQuick.Window 2.14

// The press area of a hold-to-run control (jog key, back to zero, align, move to a point,
// program start).  started() comes once when a press begins; stopped(reason) comes exactly
// once for it, on whichever road the press ends: released, cancelled (the pointer was
// ungrabbed or taken by another item), the area hidden or disabled (its page closed, its
// panel hidden), the area destroyed, or the window or the application losing focus.
MouseArea {
    id: area

    readonly property bool held: d.held
    property string lastEndReason: ""

    signal started()
    signal stopped(string reason)

    function end(reason) {
        if (!d.held)
            return
        d.held = false
        lastEndReason = reason
        stopped(reason)
    }

    QtObject {
        id: d
        property bool held: false
    }

    preventStealing: true
    // Kept up to date for the focus road below.
    readonly property bool windowActive: Window.active
    readonly property bool applicationActive: Qt.application.state === Qt.ApplicationActive

    onPressed: {
        if (d.held)
            return
        d.held = true
        started()
    }
    onReleased: end("released")
    onCanceled: end("cancelled")
    onVisibleChanged: if (!visible) end("hidden")
    onEnabledChanged: if (!enabled) end("disabled")
    onWindowActiveChanged: if (!windowActive) end("window focus")
    onApplicationActiveChanged: if (!applicationActive) end("application focus")
    Component.onDestruction: end("destroyed")
}
