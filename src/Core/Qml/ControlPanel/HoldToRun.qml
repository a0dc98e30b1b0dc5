import QtQuick 2.14
import QtQuick.Window 2.14

// The press area of a hold-to-run control (jog key, back to zero, align, move to a point,
// program start).  started() comes once when a press begins; stopped(reason) comes exactly
// once for it, on whichever road the press ends: released, cancelled (the pointer was
// ungrabbed or taken by another item), the area hidden or disabled (its page closed, its
// panel hidden), the area destroyed, or the window or the application losing focus.
//
// Touch points are taken by a touch area of their own, one per control, so that two keys can
// be held at once with two fingers (the enabling key and a jog key); the mouse is this area's.
// The press lasts while either holds it.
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
        d.mouseDown = false
        d.touchDown = false
        lastEndReason = reason
        stopped(reason)
    }

    QtObject {
        id: d
        property bool held: false
        property bool mouseDown: false
        property bool touchDown: false

        function begin(byTouch) {
            if (byTouch)
                touchDown = true
            else
                mouseDown = true
            if (held)
                return
            held = true
            area.started()
        }
        function finish(byTouch, reason) {
            if (byTouch)
                touchDown = false
            else
                mouseDown = false
            if (!mouseDown && !touchDown)
                area.end(reason)
        }
    }

    preventStealing: true
    // Kept up to date for the focus road below.
    readonly property bool windowActive: Window.active
    readonly property bool applicationActive: Qt.application.state === Qt.ApplicationActive

    onPressed: d.begin(false)
    onReleased: d.finish(false, "released")
    onCanceled: d.finish(false, "cancelled")
    onVisibleChanged: if (!visible) end("hidden")
    onEnabledChanged: if (!enabled) end("disabled")
    onWindowActiveChanged: if (!windowActive) end("window focus")
    onApplicationActiveChanged: if (!applicationActive) end("application focus")
    Component.onDestruction: end("destroyed")

    MultiPointTouchArea {
        objectName: area.objectName ? area.objectName + "_touch" : ""
        anchors.fill: parent
        enabled: area.enabled
        mouseEnabled: false
        maximumTouchPoints: 1
        onPressed: d.begin(true)
        onReleased: d.finish(true, "released")
        onCanceled: d.finish(true, "cancelled")
    }
}
