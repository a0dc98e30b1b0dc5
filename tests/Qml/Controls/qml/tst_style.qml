import QtQuick 2.14
import QtTest 1.14
import TPControls 1.0

TestCase {
    name: "Style"

    readonly property var styles: ["buttonStyleNormal", "buttonStyleMain", "buttonStyleSecondDary",
        "buttonStyleDanger", "buttonStyleText", "buttonStyleText2", "buttonIconStyleNormal",
        "buttonIconStyleText", "buttonIconStyleTextChange"]

    // One row per property, one palette name (or width) per style, in the order above.
    function test_values_data() {
        return [
            { tag: "txtColor", v: "gray8 gray1 gray8 r10 gray8 brandColor10 gray8 bGray10 bGray9" },
            { tag: "txtColorPress", v: "brandColor10 gray1 gray8 r11 brandColor10 brandColor10 gray8 bGray10 b11" },
            { tag: "txtColorDisable", v: "bGray8 gray1 bGray8 r5 gray6 brandColor5 bGray8 bGray8 gray1" },
            { tag: "txtColorSelected", v: "brandColor10 gray1 gray8 r11 brandColor10 brandColor10 gray8 bGray10 b11" },
            { tag: "txtColorHover", v: "brandColor10 gray1 gray8 r8 brandColor8 brandColor10 gray8 bGray10 b10" },
            { tag: "bgColor", v: "bGray2 brandColor10 bGray3 gray1 transparent transparent gray1 transparent transparent" },
            { tag: "bgColorDisable", v: "gray1 brandColor3 grayB1 gray1 transparent transparent gray1 transparent transparent" },
            { tag: "bgColorHover", v: "gray1 brandColor7 bGray2 gray1 transparent grayB1 gray1 grayB1 transparent" },
            { tag: "bgColorPress", v: "b2 brandColor11 bGray4 r1 transparent grayB3 b2 bGray1 transparent" },
            { tag: "bgColorSelected", v: "b2 brandColor11 bGray4 gray1 transparent grayB3 b2 bGray1 transparent" },
            { tag: "bordColor", v: "bGray7 transparent transparent r10 transparent transparent bGray7 transparent transparent" },
            { tag: "bordColorDisable", v: "bGray7 transparent transparent r5 transparent transparent bGray7 transparent transparent" },
            { tag: "bordColorHover", v: "b10 transparent transparent r8 transparent transparent b10 transparent transparent" },
            { tag: "bordColorSelected", v: "brandColor10 transparent transparent r11 transparent transparent brandColor10 transparent transparent" },
            { tag: "bordColorPress", v: "brandColor10 transparent transparent r11 transparent transparent brandColor10 transparent transparent" },
            { tag: "bordWidth", v: "1 0 0 1 0 0 0 0 0" },
            { tag: "bordWidthDisable", v: "1 0 0 1 0 0 0 0 0" },
            { tag: "bordWidthHover", v: "1 0 0 1 0 0 1 0 0" },
            { tag: "bordWidthSelected", v: "1 0 0 1 0 0 1 0 0" },
            { tag: "bordWidthPress", v: "1 0 0 1 0 0 1 0 0" }
        ]
    }
    function test_values(data) {
        var expected = data.v.split(" ")
        compare(expected.length, styles.length)
        for (var i = 0; i < styles.length; ++i) {
            var actual = GStyle[styles[i]][data.tag]
            if (data.tag.indexOf("bordWidth") === 0)
                compare(actual, parseInt(expected[i]), styles[i])
            else
                compare(actual.toString(), GColor[expected[i]].toString(), styles[i] + " " + expected[i])
        }
    }

    function test_sets_are_read_only() {
        var before = GStyle.buttonStyleMain.bgColor.toString()
        try { GStyle.buttonStyleMain.bgColor = "red" } catch (e) {}
        compare(GStyle.buttonStyleMain.bgColor.toString(), before)
    }
}
