import QtQuick 2.14

// One page of the conveyor set-up: its data map `tmp` (what a save sends), the values of the
// last load `lastTmp`, and the frame's save and cancel handling for its own page id.
Item {
    id: page

    property int pageId: -1
    property bool modifyed: false
    property var tmp: ({})
    property var lastTmp: ({})
    property int arg: 0
    // The page frame (FollowCraft.qml); the wizard sets it.
    property var frame: null

    signal sigGetUiData()
    signal sigbeforeNext()
    signal sigbeforeLast()
    signal sigCancelSave()

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }
    function record(t) { if (typeof _log !== "undefined" && _log) _log.recordOperation(qtr(t)) }
    // A warning about the operation `key`: its next success takes it away.
    function tip(t, key) {
        if (typeof _globalTipPopup !== "undefined" && _globalTipPopup)
            _globalTipPopup.raiseTip(0, 2, qtr(t), key)
    }

    // A page refuses its save by answering false.
    function beforeSave() { return true }
    function saveCache() {
        var copy = {}
        for (var k in tmp)
            copy[k] = tmp[k]
        lastTmp = copy
    }
    function addValue(key, value) {
        modifyed = true
        tmp[key] = value
    }
    // Records a loaded value without marking the page modified.
    function loadValue(key, value) { tmp[key] = value }

    Connections {
        target: page.frame
        ignoreUnknownSignals: true
        function onSigSave(id) {
            if (id !== page.pageId || !page.beforeSave())
                return
            page.sigGetUiData()
            // A refused save keeps what the operator typed: only a saved page reloads.
            if (page.frame.saveData(page.pageId, page.tmp, page.arg, page.modifyed, 0) !== 0)
                return
            page.modifyed = false
            page.visibleChanged()
        }
        function onSigCancelSave(id) {
            if (id !== page.pageId)
                return
            page.sigCancelSave()
            page.modifyed = false
        }
    }
}
