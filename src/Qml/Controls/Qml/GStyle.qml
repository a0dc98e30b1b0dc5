pragma Singleton
import QtQuick 2.14
// The palette under its own name: importing TPControls here would make the module depend
// on itself through this singleton.
import TPControls.Palette 1.0

// Ready-made colour sets of the buttons; a button copies one set into its own properties.
QtObject {
    readonly property QtObject buttonStyleNormal: QtObject {
        readonly property color txtColor: GColor.gray8
        readonly property color txtColorPress: GColor.brandColor10
        readonly property color txtColorDisable: GColor.bGray8
        readonly property color txtColorSelected: GColor.brandColor10
        readonly property color txtColorHover: GColor.brandColor10
        readonly property color bgColor: GColor.bGray2
        readonly property color bgColorDisable: GColor.gray1
        readonly property color bgColorHover: GColor.gray1
        readonly property color bgColorPress: GColor.b2
        readonly property color bgColorSelected: GColor.b2
        readonly property color bordColor: GColor.bGray7
        readonly property color bordColorDisable: GColor.bGray7
        readonly property color bordColorHover: GColor.b10
        readonly property color bordColorSelected: GColor.brandColor10
        readonly property color bordColorPress: GColor.brandColor10
        readonly property int bordWidth: 1
        readonly property int bordWidthDisable: 1
        readonly property int bordWidthHover: 1
        readonly property int bordWidthSelected: 1
        readonly property int bordWidthPress: 1
    }
    readonly property QtObject buttonStyleMain: QtObject {
        readonly property color txtColor: GColor.gray1
        readonly property color txtColorPress: GColor.gray1
        readonly property color txtColorDisable: GColor.gray1
        readonly property color txtColorSelected: GColor.gray1
        readonly property color txtColorHover: GColor.gray1
        readonly property color bgColor: GColor.brandColor10
        readonly property color bgColorDisable: GColor.brandColor3
        readonly property color bgColorHover: GColor.brandColor7
        readonly property color bgColorPress: GColor.brandColor11
        readonly property color bgColorSelected: GColor.brandColor11
        readonly property color bordColor: GColor.transparent
        readonly property color bordColorDisable: GColor.transparent
        readonly property color bordColorHover: GColor.transparent
        readonly property color bordColorSelected: GColor.transparent
        readonly property color bordColorPress: GColor.transparent
        readonly property int bordWidth: 0
        readonly property int bordWidthDisable: 0
        readonly property int bordWidthHover: 0
        readonly property int bordWidthSelected: 0
        readonly property int bordWidthPress: 0
    }
    readonly property QtObject buttonStyleSecondDary: QtObject {
        readonly property color txtColor: GColor.gray8
        readonly property color txtColorPress: GColor.gray8
        readonly property color txtColorDisable: GColor.bGray8
        readonly property color txtColorSelected: GColor.gray8
        readonly property color txtColorHover: GColor.gray8
        readonly property color bgColor: GColor.bGray3
        readonly property color bgColorDisable: GColor.grayB1
        readonly property color bgColorHover: GColor.bGray2
        readonly property color bgColorPress: GColor.bGray4
        readonly property color bgColorSelected: GColor.bGray4
        readonly property color bordColor: GColor.transparent
        readonly property color bordColorDisable: GColor.transparent
        readonly property color bordColorHover: GColor.transparent
        readonly property color bordColorSelected: GColor.transparent
        readonly property color bordColorPress: GColor.transparent
        readonly property int bordWidth: 0
        readonly property int bordWidthDisable: 0
        readonly property int bordWidthHover: 0
        readonly property int bordWidthSelected: 0
        readonly property int bordWidthPress: 0
    }
    readonly property QtObject buttonStyleDanger: QtObject {
        readonly property color txtColor: GColor.r10
        readonly property color txtColorPress: GColor.r11
        readonly property color txtColorDisable: GColor.r5
        readonly property color txtColorSelected: GColor.r11
        readonly property color txtColorHover: GColor.r8
        readonly property color bgColor: GColor.gray1
        readonly property color bgColorDisable: GColor.gray1
        readonly property color bgColorHover: GColor.gray1
        readonly property color bgColorPress: GColor.r1
        readonly property color bgColorSelected: GColor.gray1
        readonly property color bordColor: GColor.r10
        readonly property color bordColorDisable: GColor.r5
        readonly property color bordColorHover: GColor.r8
        readonly property color bordColorSelected: GColor.r11
        readonly property color bordColorPress: GColor.r11
        readonly property int bordWidth: 1
        readonly property int bordWidthDisable: 1
        readonly property int bordWidthHover: 1
        readonly property int bordWidthSelected: 1
        readonly property int bordWidthPress: 1
    }
    readonly property QtObject buttonStyleText: QtObject {
        readonly property color txtColor: GColor.gray8
        readonly property color txtColorPress: GColor.brandColor10
        readonly property color txtColorDisable: GColor.gray6
        readonly property color txtColorSelected: GColor.brandColor10
        readonly property color txtColorHover: GColor.brandColor8
        readonly property color bgColor: GColor.transparent
        readonly property color bgColorDisable: GColor.transparent
        readonly property color bgColorHover: GColor.transparent
        readonly property color bgColorPress: GColor.transparent
        readonly property color bgColorSelected: GColor.transparent
        readonly property color bordColor: GColor.transparent
        readonly property color bordColorDisable: GColor.transparent
        readonly property color bordColorHover: GColor.transparent
        readonly property color bordColorSelected: GColor.transparent
        readonly property color bordColorPress: GColor.transparent
        readonly property int bordWidth: 0
        readonly property int bordWidthDisable: 0
        readonly property int bordWidthHover: 0
        readonly property int bordWidthSelected: 0
        readonly property int bordWidthPress: 0
    }
    readonly property QtObject buttonStyleText2: QtObject {
        readonly property color txtColor: GColor.brandColor10
        readonly property color txtColorPress: GColor.brandColor10
        readonly property color txtColorDisable: GColor.brandColor5
        readonly property color txtColorSelected: GColor.brandColor10
        readonly property color txtColorHover: GColor.brandColor10
        readonly property color bgColor: GColor.transparent
        readonly property color bgColorDisable: GColor.transparent
        readonly property color bgColorHover: GColor.grayB1
        readonly property color bgColorPress: GColor.grayB3
        readonly property color bgColorSelected: GColor.grayB3
        readonly property color bordColor: GColor.transparent
        readonly property color bordColorDisable: GColor.transparent
        readonly property color bordColorHover: GColor.transparent
        readonly property color bordColorSelected: GColor.transparent
        readonly property color bordColorPress: GColor.transparent
        readonly property int bordWidth: 0
        readonly property int bordWidthDisable: 0
        readonly property int bordWidthHover: 0
        readonly property int bordWidthSelected: 0
        readonly property int bordWidthPress: 0
    }
    readonly property QtObject buttonIconStyleNormal: QtObject {
        readonly property color txtColor: GColor.gray8
        readonly property color txtColorPress: GColor.gray8
        readonly property color txtColorDisable: GColor.bGray8
        readonly property color txtColorSelected: GColor.gray8
        readonly property color txtColorHover: GColor.gray8
        readonly property color bgColor: GColor.gray1
        readonly property color bgColorDisable: GColor.gray1
        readonly property color bgColorHover: GColor.gray1
        readonly property color bgColorPress: GColor.b2
        readonly property color bgColorSelected: GColor.b2
        readonly property color bordColor: GColor.bGray7
        readonly property color bordColorDisable: GColor.bGray7
        readonly property color bordColorHover: GColor.b10
        readonly property color bordColorSelected: GColor.brandColor10
        readonly property color bordColorPress: GColor.brandColor10
        readonly property int bordWidth: 0
        readonly property int bordWidthDisable: 0
        readonly property int bordWidthHover: 1
        readonly property int bordWidthSelected: 1
        readonly property int bordWidthPress: 1
    }
    readonly property QtObject buttonIconStyleText: QtObject {
        readonly property color txtColor: GColor.bGray10
        readonly property color txtColorPress: GColor.bGray10
        readonly property color txtColorDisable: GColor.bGray8
        readonly property color txtColorSelected: GColor.bGray10
        readonly property color txtColorHover: GColor.bGray10
        readonly property color bgColor: GColor.transparent
        readonly property color bgColorDisable: GColor.transparent
        readonly property color bgColorHover: GColor.grayB1
        readonly property color bgColorPress: GColor.bGray1
        readonly property color bgColorSelected: GColor.bGray1
        readonly property color bordColor: GColor.transparent
        readonly property color bordColorDisable: GColor.transparent
        readonly property color bordColorHover: GColor.transparent
        readonly property color bordColorSelected: GColor.transparent
        readonly property color bordColorPress: GColor.transparent
        readonly property int bordWidth: 0
        readonly property int bordWidthDisable: 0
        readonly property int bordWidthHover: 0
        readonly property int bordWidthSelected: 0
        readonly property int bordWidthPress: 0
    }
    readonly property QtObject buttonIconStyleTextChange: QtObject {
        readonly property color txtColor: GColor.bGray9
        readonly property color txtColorPress: GColor.b11
        readonly property color txtColorDisable: GColor.gray1
        readonly property color txtColorSelected: GColor.b11
        readonly property color txtColorHover: GColor.b10
        readonly property color bgColor: GColor.transparent
        readonly property color bgColorDisable: GColor.transparent
        readonly property color bgColorHover: GColor.transparent
        readonly property color bgColorPress: GColor.transparent
        readonly property color bgColorSelected: GColor.transparent
        readonly property color bordColor: GColor.transparent
        readonly property color bordColorDisable: GColor.transparent
        readonly property color bordColorHover: GColor.transparent
        readonly property color bordColorSelected: GColor.transparent
        readonly property color bordColorPress: GColor.transparent
        readonly property int bordWidth: 0
        readonly property int bordWidthDisable: 0
        readonly property int bordWidthHover: 0
        readonly property int bordWidthSelected: 0
        readonly property int bordWidthPress: 0
    }
}
