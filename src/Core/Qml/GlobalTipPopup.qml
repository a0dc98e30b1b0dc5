import QtQuick 2.14
import "qrc:/Qml/GlobalTipPopup"

// The column of global tips at the top centre of the main view: makes a pop-up for each tip
// the proxy relays or a page emits, shows the three newest, and removes a tip when its
// timer, close mark or operation ends it.
Item {
    id: column
    objectName: "globalTipPopup"

    property var tipObjects: []
    readonly property int tipCount: tipObjects.length
    readonly property int maxShown: 3

    width: 592
    height: 0

    Component { id: infoTip; InfoTipPopup {} }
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

    Connections {
        target: _globalTipPopup
        function onAddGlobalTipPopup(type, infoType, tipInfo) {
            var component = type === 0 ? infoTip : type === 1 ? closeTip : null
            if (!component)
                return
            var tip = column.make(component, { infoType: infoType, tipInfo: tipInfo })
            if (tip)
                column.addTip(tip)
        }
        function onAddGlobalOperateTipPopup(id, infoType, tipInfo, operationInfo) {
            var tip = column.make(operateTip, { operateId: id, infoType: infoType, tipInfo: tipInfo,
                                                operationInfo: operationInfo })
            if (!tip)
                return
            tip.executeOperateSig.connect(function(operateId) { _globalTipPopup.executeOperate(operateId) })
            column.addTip(tip)
        }
    }
}
