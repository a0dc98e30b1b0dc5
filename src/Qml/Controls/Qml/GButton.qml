import QtQuick 2.14
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// Text button coloured from one of the GStyle sets; every colour can be overridden.
Rectangle {
    id: root

    property int style: 0
    readonly property int styleNormal: 0
    readonly property int styleMain: 1
    readonly property int styleSecondDary: 2
    readonly property int styleDanger: 3
    readonly property int styleText: 4
    readonly property int styleText2: 5
    readonly property QtObject styleSet: [GStyle.buttonStyleNormal, GStyle.buttonStyleMain,
        GStyle.buttonStyleSecondDary, GStyle.buttonStyleDanger, GStyle.buttonStyleText,
        GStyle.buttonStyleText2][style] || GStyle.buttonStyleNormal

    property color txtColor: styleSet.txtColor
    property color txtColorPress: styleSet.txtColorPress
    property color txtColorDisable: styleSet.txtColorDisable
    property color txtColorSelected: styleSet.txtColorSelected
    property color txtColorHover: styleSet.txtColorHover
    property color bgColor: styleSet.bgColor
    property color bgColorDisable: styleSet.bgColorDisable
    property color bgColorHover: styleSet.bgColorHover
    property color bgColorPress: styleSet.bgColorPress
    property color bgColorSelected: styleSet.bgColorSelected
    property color bordColor: styleSet.bordColor
    property color bordColorDisable: styleSet.bordColorDisable
    property color bordColorHover: styleSet.bordColorHover
    property color bordColorSelected: styleSet.bordColorSelected
    property color bordColorPress: styleSet.bordColorPress
    property int bordWidth: styleSet.bordWidth
    property int bordWidthDisable: styleSet.bordWidthDisable
    property int bordWidthHover: styleSet.bordWidthHover
    property int bordWidthSelected: styleSet.bordWidthSelected
    property int bordWidthPress: styleSet.bordWidthPress

    property int fontSize: 16
    property bool selected: false
    property string text
    property int textFontWeight: Font.Normal
    property int horizontalAlignment: Text.AlignHCenter
    property real textMargin: 12
    property real textMarginRight: textMargin
    property real textVerticalCenterOffset: 0
    property bool hovering: false
    property bool autoWidth: false
    property real minWidth: 24
    property alias elide: label.elide
    property alias textElide: label.elide
    property alias wrapMode: label.wrapMode
    property alias textFormat: label.textFormat
    property alias maximumLineCount: label.maximumLineCount
    readonly property alias isPressed: mouse.pressed
    // Items drawn over the button (corner pieces of the derived buttons) follow this state.
    readonly property int visualState: !enabled ? 0 : selected ? 1 : mouse.pressed ? 2 : hovering ? 3 : 4

    signal clicked()
    signal pressed()
    signal released()

    function pick(disabled, sel, press, hover, normal) {
        return [disabled, sel, press, hover, normal][visualState]
    }

    width: autoWidth ? Math.max(minWidth, label.implicitWidth + textMargin + textMarginRight) : 144
    height: 36
    radius: 4
    color: pick(bgColorDisable, bgColorSelected, bgColorPress, bgColorHover, bgColor)
    border.color: pick(bordColorDisable, bordColorSelected, bordColorPress, bordColorHover, bordColor)
    border.width: pick(bordWidthDisable, bordWidthSelected, bordWidthPress, bordWidthHover, bordWidth)

    onEnabledChanged: if (!enabled) hovering = false

    Text {
        textFormat: Text.PlainText
        id: label
        anchors.left: parent.left
        anchors.leftMargin: root.textMargin
        anchors.right: root.autoWidth ? undefined : parent.right
        anchors.rightMargin: root.textMarginRight
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: root.textVerticalCenterOffset
        text: root.text
        color: root.pick(root.txtColorDisable, root.txtColorSelected, root.txtColorPress,
                         root.txtColorHover, root.txtColor)
        font.pixelSize: root.fontSize
        font.weight: root.textFontWeight
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: maximumLineCount > 1 ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
        lineHeight: 0.7
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: !Platform.pendant
        onEntered: if (!Platform.pendant && !pressed) root.hovering = true
        onExited: root.hovering = false
        onPressed: root.pressed()
        onReleased: root.released()
        onClicked: root.clicked()
    }
}
