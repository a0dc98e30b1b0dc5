import QtQuick 2.15
import TPControls 1.0
import "qrc:/Qml/PrintInfo"

// The message bar: the operator's running list of information, warning and error entries,
// with type tabs, expand and close buttons, line and page scrolling and the wheel.
Rectangle {
    id: bar
    objectName: "printInfoBar"

    property bool isExpanded: true
    property int currentTab: 0
    readonly property int lineHeight: 19
    readonly property int wheelStep: 57
    readonly property int textAreaHeight: 190
    // Scroll positions from the top of the lines: the list's own origin moves as the oldest
    // entries go.
    readonly property real contentY: list.contentY - list.originY
    readonly property real contentHeight: list.contentHeight
    readonly property int lineCount: list.count
    // The pendant's hardware wheel goes to the expanded bar.
    property alias handleWheel: wheelArea.handleWheel

    // What the operator reads, one line per entry.
    function plainText() {
        return _printInfo.lines.plainText()
    }
    function scrollTo(y) {
        list.contentY = list.originY + Math.max(0, Math.min(y, bottomY()))
    }
    function bottomY() {
        return Math.max(list.contentHeight - list.height, 0)
    }
    function scrollToBottom() {
        list.positionViewAtEnd()
    }
    function selectTab(index) {
        currentTab = index
        _printInfo.showInfoType(index)
        scrollToBottom()
    }
    function toggleExpanded() {
        selectTab(0)
        isExpanded = !isExpanded
        scrollToBottom()
    }
    function scrollUp(step) {
        scrollTo(contentY - step)
    }
    function scrollDown(step, limit) {
        if (contentY <= limit)
            scrollTo(contentY + step)
        else
            scrollToBottom()
    }

    width: 800
    height: isExpanded ? 238 : 35
    // Opaque: the page behind never shows through the lines (the look of 70 % black over
    // the pages' grey).
    color: "#2E2F31"
    visible: false

    onVisibleChanged: {
        if (visible)
            selectTab(0)
        _printInfo.getVisible(visible)
    }

    MouseArea {
        id: wheelArea
        property bool handleWheel: bar.isExpanded
        anchors.fill: parent
        onWheel: {
            wheel.accepted = true
            if (!bar.isExpanded)
                return
            if (wheel.angleDelta.y > 0)
                bar.scrollUp(bar.wheelStep)
            else if (wheel.angleDelta.y < 0)
                bar.scrollDown(bar.wheelStep, bar.contentHeight - bar.textAreaHeight - bar.wheelStep)
        }
    }

    // One item per line in sight: a full list costs what ten lines cost.
    ListView {
        id: list
        objectName: "printInfoList"
        x: 8
        y: bar.isExpanded ? 40 : 8
        width: 716
        height: bar.isExpanded ? bar.textAreaHeight : bar.lineHeight
        interactive: false
        clip: true
        cacheBuffer: 0
        // A flood replaces every line in sight at each refresh: the items are kept and given
        // their new texts instead of being made again.
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: _printInfo.lines
        onHeightChanged: bar.scrollToBottom()

        delegate: TextEdit {
            objectName: "printInfoLine"
            width: ListView.view.width
            height: Math.max(1, lineCount) * bar.lineHeight
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            font.family: "Roboto Mono,Source Han Sans CN"
            font.pixelSize: 14
            font.weight: Font.Normal
            // New lines bring new glyphs in a flood: the font engine's own glyphs are ready at
            // once, where distance-field glyphs would hold up the frame while they are made.
            renderType: TextEdit.NativeRendering
            color: lineColour
            text: lineText
        }
    }

    // Type tabs
    Row {
        id: tabs
        x: 8
        y: 8
        visible: bar.isExpanded
        Repeater {
            model: [TR.qtr("全部"), TR.qtr("警告"), TR.qtr("错误")]
            Rectangle {
                objectName: "printInfoTab" + index
                width: 80
                height: 28
                border.width: 1
                border.color: GColor.gray4
                color: bar.currentTab === index ? GColor.grayB0 : "transparent"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: modelData
                    font.pixelSize: 14
                    color: bar.currentTab === index ? GColor.gray8 : GColor.gray1
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: bar.selectTab(index)
                }
            }
        }
    }

    // The title row toggles like the expand button.
    MouseArea {
        objectName: "printInfoTitle"
        x: bar.isExpanded ? tabs.x + tabs.width : 0
        y: 2
        width: expandButton.x - x
        height: 32
        onClicked: bar.toggleExpanded()
    }


    BarButton {
        id: closeButton
        objectName: "printInfoClose"
        x: bar.width - 8 - width
        y: 2
        icon.source: "qrc:/Resource/PrintInfoBar/close.svg"
        onClicked: bar.visible = false
    }
    BarButton {
        id: expandButton
        objectName: "printInfoExpand"
        x: closeButton.x - 8 - width
        y: 2
        icon.source: bar.isExpanded ? "qrc:/Resource/PrintInfoBar/expand.svg" : "qrc:/Resource/PrintInfoBar/collapse.svg"
        onClicked: bar.toggleExpanded()
    }


    Column {
        objectName: "printInfoScroll"
        x: bar.width - 12 - width
        y: 40
        width: 36
        height: bar.textAreaHeight
        visible: bar.isExpanded
        spacing: (height - 44 * 2 - 90) / 2

        ScrollButton {
            objectName: "printInfoPageUp"
            pageButton: true
            icon.source: "qrc:/Resource/PrintInfoBar/page_up.svg"
            enabled: bar.contentY > 0
            onClicked: bar.scrollUp(bar.textAreaHeight)
        }
        Rectangle {
            width: 36
            height: 90
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: GColor.grayB5
            ScrollButton {
                objectName: "printInfoLineUp"
                y: 1
                height: 44
                icon.source: "qrc:/Resource/PrintInfoBar/move_up.svg"
                enabled: bar.contentY > 0
                onClicked: bar.scrollUp(bar.lineHeight)
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 45
                width: 28
                height: 1
                color: GColor.grayB6
            }
            ScrollButton {
                objectName: "printInfoLineDown"
                y: 45
                height: 44
                icon.source: "qrc:/Resource/PrintInfoBar/move_down.svg"
                enabled: bar.contentY < bar.bottomY()
                onClicked: bar.scrollDown(bar.lineHeight, bar.contentHeight - bar.textAreaHeight - bar.lineHeight)
            }
        }
        ScrollButton {
            objectName: "printInfoPageDown"
            pageButton: true
            icon.source: "qrc:/Resource/PrintInfoBar/page_down.svg"
            enabled: bar.contentY < bar.bottomY()
            onClicked: bar.scrollDown(bar.textAreaHeight, bar.contentHeight - 2 * bar.textAreaHeight)
        }
    }

    Connections {
        target: _printInfo
        function onChangePrintInfoBarVisibleSig() { bar.visible = !bar.visible }
        // The lines are in the list already: the bar follows the newest.
        function onAddPrintInfoSig(info) { bar.scrollToBottom() }
        function onResetPrintInfoSig(info) { bar.scrollToBottom() }
    }
}
