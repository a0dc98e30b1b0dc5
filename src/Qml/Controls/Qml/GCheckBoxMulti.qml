import QtQuick 2.14
import TPControls 1.0

// A group of check boxes; currentStatusList holds one bool per option.
Item {
    id: root

    property var optionNameList: []
    property var initStatusList: []
    property var enabledList: []
    readonly property var currentStatusList: statusList
    property real columnSpace: 4
    property int layoutType: 0
    property int columnCount: 1
    property real itemHeight: 20
    property var statusList: []
    property bool completed: false

    signal itemChecked(int index)
    signal itemUnChecked(int index)

    function setChecked(index, status) {
        if (typeof index !== "number" || !Number.isInteger(index) || typeof status !== "boolean"
                || index < 0 || index >= optionNameList.length)
            return false
        var list = statusList.slice()
        list[index] = status
        statusList = list
        return true
    }

    function applyInit(stopAtFirstNonBool) {
        if (!Array.isArray(initStatusList) || initStatusList.length !== optionNameList.length)
            return
        var list = statusList.slice()
        for (var i = 0; i < initStatusList.length; ++i) {
            if (typeof initStatusList[i] !== "boolean") {
                if (stopAtFirstNonBool)
                    break
                continue
            }
            list[i] = initStatusList[i]
        }
        statusList = list
    }

    function resetStatus() {
        var list = []
        for (var i = 0; i < optionNameList.length; ++i)
            list.push(false)
        statusList = list
    }

    width: grid.width
    height: grid.height

    onOptionNameListChanged: resetStatus()
    onInitStatusListChanged: if (completed) applyInit(true)
    Component.onCompleted: {
        resetStatus()
        applyInit(false)
        completed = true
    }

    Grid {
        id: grid
        columns: root.layoutType === 0 ? Math.max(1, root.optionNameList.length)
               : root.layoutType === 1 ? 1 : Math.max(1, root.columnCount)
        columnSpacing: root.columnSpace
        rowSpacing: 2
        Repeater {
            model: root.optionNameList
            delegate: Item {
                id: option
                readonly property bool isChecked: root.statusList[index] === true
                readonly property bool isEnabled: root.enabledList[index] !== false
                width: box.width + 6 + label.implicitWidth
                height: root.itemHeight
                GButton {
                    id: box
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 4
                    enabled: option.isEnabled
                    selected: option.isChecked
                    bgColor: option.isChecked ? GColor.brandColor10 : GColor.gray1
                    bgColorHover: bgColor
                    bgColorPress: GColor.brandColor10
                    bgColorSelected: GColor.brandColor10
                    bgColorDisable: GColor.grayB4
                    bordColor: GColor.grayB4
                    bordColorHover: GColor.b10
                    bordColorPress: GColor.brandColor10
                    bordColorSelected: GColor.brandColor10
                    bordColorDisable: GColor.grayB4
                    bordWidth: 1; bordWidthHover: 1; bordWidthPress: 1; bordWidthSelected: 1; bordWidthDisable: 1
                    Image {
                        anchors.centerIn: parent
                        width: 12
                        height: 9
                        visible: option.isChecked
                        source: "qrc:/Resource/checked.png"
                    }
                    onClicked: option.toggle()
                }
                Text {
                    textFormat: Text.PlainText
                    id: label
                    x: box.width + 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    font.pixelSize: 16
                    color: option.isEnabled ? GColor.gray8 : GColor.gray6
                    MouseArea {
                        anchors.fill: parent
                        enabled: option.isEnabled
                        onClicked: option.toggle()
                    }
                }
                function toggle() {
                    var now = !isChecked
                    root.setChecked(index, now)
                    if (now)
                        root.itemChecked(index)
                    else
                        root.itemUnChecked(index)
                }
            }
        }
    }
}
