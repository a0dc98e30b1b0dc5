import QtQuick 2.14
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// Picture button with an optional text beside or below the picture.
Rectangle {
    id: root

    property int style: 0
    readonly property int styleNormal: 0
    readonly property int styleText: 1
    readonly property int styleSecondDary: 2
    readonly property int styleTextChange: 3
    readonly property QtObject styleSet: [GStyle.buttonIconStyleNormal, GStyle.buttonIconStyleText,
        GStyle.buttonStyleSecondDary, GStyle.buttonIconStyleTextChange][style] || GStyle.buttonIconStyleNormal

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

    property real iconW: 24
    property real iconH: 24
    property string iconSource
    property string iconSourcePress: iconSource
    property string iconSourceHover: iconSource
    property string iconSourceSelected: iconSource
    property string iconSourceDisable: iconSource
    property string iconSourceCurrent
    property string text
    property int fontSize: 14
    property real iconBordMargin: 12
    property real textBordMargin: 1
    property real iconAndTextMargin: 4
    property bool isHorizontal: true
    property bool hovering: false
    property bool selected: false
    property bool autoWidth: false
    property real minWidth: 60
    // Kept for pages that set them on every button kind; they do not change the drawing.
    property bool leftRadius: true
    property bool rightRadius: true
    property bool leftBorderDel: false
    property bool rightBorderDel: false
    readonly property alias isPressed: mouse.pressed
    readonly property int visualState: !enabled ? 0 : selected ? 1 : mouse.pressed ? 2 : hovering ? 3 : 4

    signal clicked()
    signal pressed()
    signal released()

    function pick(disabled, sel, press, hover, normal) {
        return [disabled, sel, press, hover, normal][visualState]
    }

    width: autoWidth ? Math.max(minWidth, label.implicitWidth + iconBordMargin + iconW + iconAndTextMargin + textBordMargin) : 96
    height: 36
    radius: 4
    color: pick(bgColorDisable, bgColorSelected, bgColorPress, bgColorHover, bgColor)
    border.color: pick(bordColorDisable, bordColorSelected, bordColorPress, bordColorHover, bordColor)
    border.width: pick(bordWidthDisable, bordWidthSelected, bordWidthPress, bordWidthHover, bordWidth)

    onEnabledChanged: if (!enabled) hovering = false

    Image {
        id: icon
        width: root.iconW
        height: root.iconH
        sourceSize: Qt.size(root.iconW, root.iconH)
        visible: source != ""
        opacity: root.enabled ? 1.0 : 0.5
        source: root.iconSourceCurrent !== "" ? root.iconSourceCurrent
              : !root.enabled ? root.iconSourceDisable
              : mouse.pressed ? root.iconSourcePress
              : root.hovering ? root.iconSourceHover
              : root.selected ? root.iconSourceSelected : root.iconSource
        x: !root.isHorizontal || root.text === "" ? (root.width - width) / 2 : root.iconBordMargin
        y: root.isHorizontal ? (root.height - height) / 2 : root.iconBordMargin
    }

    Text {
        textFormat: Text.PlainText
        id: label
        visible: text !== ""
        text: root.text
        color: root.pick(root.txtColorDisable, root.txtColorSelected, root.txtColorPress,
                         root.txtColorHover, root.txtColor)
        font.pixelSize: root.fontSize
        maximumLineCount: 2
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        lineHeight: 0.8
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: root.isHorizontal ? Text.AlignLeft : Text.AlignHCenter
        x: root.isHorizontal ? (icon.visible ? icon.x + icon.width + root.iconAndTextMargin : root.iconBordMargin) : root.textBordMargin
        width: root.isHorizontal ? Math.max(0, root.width - x - root.textBordMargin) : root.width - 2 * root.textBordMargin
        y: root.isHorizontal ? (root.height - height) / 2 : icon.y + icon.height + 2
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: !Platform.pendant
        onEntered: if (!Platform.pendant && !pressed) root.hovering = true
        onExited: root.hovering = false
        onPressed: root.pressed()
        onReleased: root.released()
        onClicked: if (root.enabled) root.clicked()
    }
}
