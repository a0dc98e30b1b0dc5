import QtQuick 2.14
import TPTemplates 1.0 as TPV
import TPTemplates 2.14 as TPT
import TPControls 1.0
import "qrc:/Qml/Platform.js" as Platform

// The one-line input of every page.  editType picks a preset validator and, by default, the
// keyboard (digits for a number); the keyboard reads keyboardHints, keyboardTitle and
// keyboardSelectAll when the field takes the focus.
TPT.GTextField {
    id: control

    // The digit keyboard for the number types (1 to 9 and 11), the full one for the others; a
    // page may still choose its own.
    property int keyboardHints: numberType ? TPV.TP.KbDigits : TPV.TP.KbFull
    readonly property bool numberType: (editType >= 1 && editType <= 9) || editType === 11
    property string keyboardTitle
    property bool keyboardSelectAll: true

    property int editType: 0
    property int fontSize: 16
    property color textColor: GColor.bGray10
    property color txtColorDisable: GColor.bGray8
    property color bgColor: GColor.gray1
    property color bgColorDisable: GColor.bGray3
    property color bordColor: GColor.bGray5
    property color bordColorHover: GColor.b10
    property color bordColorDisable: GColor.bGray5
    property real radius: 4
    property string iconSource
    property real iconBordMargin: 4
    property real iconW: 20
    property real iconH: 20
    property real minWitdh: 100
    property bool autoWitdh: false
    property real maxWidth: 300

    signal clicked()

    width: autoWitdh ? Math.min(maxWidth, Math.max(minWitdh, contentWidth + 2 * leftPadding)) : minWitdh
    height: 32
    // The preset of editType, shared by every field; a page may still set its own.
    validator: GFieldValidators.forType(editType)
    horizontalAlignment: TextInput.AlignLeft
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    maximumLength: 11
    color: enabled ? textColor : txtColorDisable
    font.pixelSize: fontSize
    font.weight: Font.Normal
    selectionColor: GColor.b7
    selectedTextColor: GColor.gray1
    cursorVisible: activeFocus
    hoverEnabled: !Platform.pendant
    topPadding: 0
    bottomPadding: 0
    leftPadding: iconSource !== "" ? iconBordMargin + iconW + 8 : 8
    rightPadding: 8

    onEditingFinished: cursorPosition = 0

    background: Rectangle {
        radius: control.radius
        color: control.enabled ? control.bgColor : control.bgColorDisable
        border.width: 1
        border.color: !control.enabled ? control.bordColorDisable
                    : (control.hovered || control.cursorVisible) ? control.bordColorHover : control.bordColor
        Image {
            visible: control.iconSource !== ""
            source: control.iconSource
            asynchronous: true
            x: control.iconBordMargin
            width: control.iconW
            height: control.iconH
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: {
            control.clicked()
            mouse.accepted = false
        }
    }
}
