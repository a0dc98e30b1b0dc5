import QtQuick 2.14
import QtTest 1.14
import TPControls 1.0
import TPTemplates 2.14 as C

TestCase {
    name: "Waiting"
    width: 800
    height: 480
    visible: true
    when: windowShown

    Component { id: waiting; GWaiting {} }
    SignalSpy { id: cancelSpy; signalName: "cancelRequested" }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var found = findChild(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    function test_empty_text_hides() {
        var w = createTemporaryObject(waiting, this)
        w.open("busy", 0)
        verify(w.visible)
        w.open("")
        verify(!w.visible)
        verify(!w.isOpened)
    }

    function test_delay_shows_after_two_ticks() {
        var w = createTemporaryObject(waiting, this)
        w.open("busy")
        verify(!w.visible)
        verify(w.isOpened)
        tryVerify(function () { return w.visible }, 1500)
        compare(w.timeoutSeconds, 600)
    }

    function test_timeout_is_at_least_three_seconds() {
        var w = createTemporaryObject(waiting, this)
        var shownAt = Date.now()
        w.open("busy", 0, 1)
        verify(w.visible)
        compare(w.timeoutSeconds, 3)
        tryVerify(function () { return !w.visible }, 5000)
        var after = Date.now() - shownAt
        verify(after >= 2900, "closed after " + after + " ms")
    }

    function test_reopen_only_changes_text() {
        var w = createTemporaryObject(waiting, this)
        w.open("first", 0, 30)
        wait(600)
        var ticks = w.ticks
        w.open("second", 0, 5)
        compare(w.info, "second")
        compare(w.timeoutSeconds, 30)
        verify(w.ticks >= ticks)
    }

    function test_non_integer_timeout_is_the_default() {
        var w = createTemporaryObject(waiting, this)
        w.open("busy", 0, 2.5)
        compare(w.timeoutSeconds, 600)
        w.hide()
        verify(!w.isOpened)
    }

    // A wait the operator may end: the cancel key shows, one tap asks once, and the key is
    // gone with the offer.
    function test_cancel_key() {
        var w = createTemporaryObject(waiting, this)
        w.open("busy", 0)
        // The indicator is a popup: its key lies in the window's overlay.
        var key = findChild(C.Overlay.overlay, "waitingCancel")
        verify(key)
        verify(!key.visible)
        w.cancellable = true
        cancelSpy.target = w
        cancelSpy.clear()
        waitForRendering(w)
        verify(key.visible)
        mouseClick(key)
        compare(cancelSpy.count, 1)
        w.cancellable = false
        verify(!key.visible)
        w.hide()
    }
}
