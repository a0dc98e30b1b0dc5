import QtQuick 2.14
import "qrc:/Qml/GlobalTipPopup"

// The column of global tips at the top centre of the main view: makes a pop-up for each tip
// the proxy relays or a page emits, shows the three newest, and removes a tip when its
// timer, close mark or operation ends it. The column is bounded: past `maxTips` the oldest
// tips that close by themselves or by their mark go (an operation tip goes last), and of a
// burst that arrives in one turn of the event loop only the tips that can stay are made.
// A tip about an operation (a key) takes the place of that operation's failure tips.
Item {
    id: column
    objectName: "globalTipPopup"

    property var tipObjects: []
    readonly property int tipCount: tipObjects.length
    readonly property int maxShown: 3
    readonly property int maxTips: 20
    // How long an information tip stays (tests shorten it).
    property int infoLifetimeMs: 1500
    // Tips asked for in this turn of the event loop, made at its end.
    property var waiting: []

    width: 592
    height: 0

    Component { id: infoTip; InfoTipPopup { lifetimeMs: column.infoLifetimeMs } }
    Component { id: closeTip; CloseTipPopup {} }
    Component { id: operateTip; OperateTipPopup {} }

    function renumber(from) {
        for (var i = from; i < tipObjects.length; ++i)
            tipObjects[i].index = i
    }
    function addTip(tip) {
        var list = tipObjects
        list.unshift(tip)
        for (var i = 0; i < list.length; ++i) {
            list[i].index = i
            if (i >= maxShown)
                list[i].visible = false
        }
        tipObjects = list
        tip.destroySig.connect(removeTip)
        tip.open()
    }
    function removeTip(index) {
        if (index < 0 || index >= tipObjects.length)
            return
        var list = tipObjects
        var tip = list.splice(index, 1)[0]
        tipObjects = list
        tip.destroySig.disconnect(removeTip)
        tip.close()
        tip.destroy()
        for (var i = 0; i < Math.min(maxShown, list.length); ++i)
            if (!list[i].visible)
                list[i].visible = true
        renumber(index)
    }
    function make(component, properties) {
        if (component.status !== Component.Ready)
            return null
        return component.createObject(column, properties)
    }
    // The oldest tip that may go first: one without an operation, else the oldest of all.
    function oldestDroppable() {
        for (var i = tipObjects.length - 1; i >= 0; --i)
            if (tipObjects[i].objectName !== "operateTip")
                return i
        return tipObjects.length - 1
    }
    function isFailure(infoType) { return infoType === 2 || infoType === 3 }
    // Whether a tip under `said` reports on the operation `key` or on a part of it.
    function answersFor(said, key) {
        return key !== "" && (said === key || said.indexOf(key + "/") === 0)
    }
    // The operation `key` has a newer word: its failure tips go, shown or still to be made.
    function withdraw(key) {
        waiting = waiting.filter(function (asked) {
            var p = asked.properties
            return !(isFailure(p.infoType) && answersFor(p.key || "", key))
        })
        for (var i = tipObjects.length - 1; i >= 0; --i)
            if (isFailure(tipObjects[i].infoType) && answersFor(tipObjects[i].key, key))
                removeTip(i)
    }
    function request(component, properties) {
        waiting.push({ component: component, properties: properties })
        Qt.callLater(makeWaiting)
    }
    function makeWaiting() {
        var asked = waiting
        waiting = []
        // Newest first: the newest `maxTips` and every operation tip are made, oldest first.
        var kept = []
        for (var i = asked.length - 1; i >= 0; --i)
            if (kept.length < maxTips || asked[i].component === operateTip)
                kept.unshift(asked[i])
        for (var j = 0; j < kept.length; ++j) {
            var tip = make(kept[j].component, kept[j].properties)
            if (!tip)
                continue
            if (kept[j].component === operateTip)
                tip.executeOperateSig.connect(function(operateId) { _globalTipPopup.executeOperate(operateId) })
            addTip(tip)
            while (tipObjects.length > maxTips)
                removeTip(oldestDroppable())
        }
    }

    Connections {
        target: _globalTipPopup
        function onAddGlobalTipPopup(type, infoType, tipInfo) {
            var component = type === 0 ? infoTip : type === 1 ? closeTip : null
            if (component)
                column.request(component, { infoType: infoType, tipInfo: tipInfo })
        }
        function onAddKeyedGlobalTipPopup(type, infoType, tipInfo, key) {
            column.withdraw(key)
            var component = type === 0 ? infoTip : type === 1 ? closeTip : null
            if (component)
                column.request(component, { infoType: infoType, tipInfo: tipInfo, key: key })
        }
        function onWithdrawGlobalTips(key) { column.withdraw(key) }
        function onAddGlobalOperateTipPopup(id, infoType, tipInfo, operationInfo) {
            column.request(operateTip, { operateId: id, infoType: infoType, tipInfo: tipInfo,
                                         operationInfo: operationInfo })
        }
    }
}
