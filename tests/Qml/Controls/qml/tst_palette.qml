import QtQuick 2.14
import QtTest 1.14
import TPControls 1.0

TestCase {
    name: "Palette"

    function test_colour_data() {
        return [
            { tag: "brandColor1", hex: "#eaeff8" },
            { tag: "brandColor2", hex: "#d4deef" },
            { tag: "brandColor3", hex: "#bfcee8" },
            { tag: "brandColor4", hex: "#a9bddf" },
            { tag: "brandColor5", hex: "#93acd7" },
            { tag: "brandColor6", hex: "#7f9cd0" },
            { tag: "brandColor7", hex: "#698bc8" },
            { tag: "brandColor8", hex: "#547bc0" },
            { tag: "brandColor9", hex: "#3f6bb8" },
            { tag: "brandColor10", hex: "#295ab0" },
            { tag: "brandColor11", hex: "#21488d" },
            { tag: "r1", hex: "#feeded" },
            { tag: "r2", hex: "#fcdada" },
            { tag: "r3", hex: "#fbc9c9" },
            { tag: "r4", hex: "#f9b6b6" },
            { tag: "r5", hex: "#f7a3a3" },
            { tag: "r6", hex: "#f69191" },
            { tag: "r7", hex: "#f47f7f" },
            { tag: "r8", hex: "#f36d6d" },
            { tag: "r9", hex: "#f15a5a" },
            { tag: "r10", hex: "#f04848" },
            { tag: "r11", hex: "#c03a3a" },
            { tag: "y1", hex: "#fdf9e9" },
            { tag: "y2", hex: "#f9f3d3" },
            { tag: "y3", hex: "#f7edbd" },
            { tag: "y4", hex: "#f4e7a7" },
            { tag: "y5", hex: "#f0e090" },
            { tag: "y6", hex: "#eedb7b" },
            { tag: "y7", hex: "#ebd565" },
            { tag: "y8", hex: "#e9cf4f" },
            { tag: "y9", hex: "#e6c939" },
            { tag: "y10", hex: "#e3c323" },
            { tag: "y11", hex: "#b69c1c" },
            { tag: "g1", hex: "#eaf8f2" },
            { tag: "g2", hex: "#d4f0e5" },
            { tag: "g3", hex: "#bfead8" },
            { tag: "g4", hex: "#a9e2ca" },
            { tag: "g5", hex: "#92dabc" },
            { tag: "g6", hex: "#7dd3b0" },
            { tag: "g7", hex: "#67cca2" },
            { tag: "g8", hex: "#52c595" },
            { tag: "g9", hex: "#3cbd88" },
            { tag: "g10", hex: "#27b67b" },
            { tag: "g11", hex: "#1f9262" },
            { tag: "o1", hex: "#fff1e8" },
            { tag: "o2", hex: "#ffe3d0" },
            { tag: "o3", hex: "#ffd5b9" },
            { tag: "o4", hex: "#ffc7a1" },
            { tag: "o5", hex: "#ffb889" },
            { tag: "o6", hex: "#ffaa72" },
            { tag: "o7", hex: "#ff9c5a" },
            { tag: "o8", hex: "#ff8e43" },
            { tag: "o9", hex: "#ff802b" },
            { tag: "o10", hex: "#ff7214" },
            { tag: "o11", hex: "#cc5b10" },
            { tag: "b1", hex: "#f2f6fe" },
            { tag: "b2", hex: "#e4edfc" },
            { tag: "b3", hex: "#d8e4fb" },
            { tag: "b4", hex: "#cadbf9" },
            { tag: "b5", hex: "#bcd1f6" },
            { tag: "b6", hex: "#afc8f5" },
            { tag: "b7", hex: "#a2bff4" },
            { tag: "b8", hex: "#95b6f2" },
            { tag: "b9", hex: "#87adf1" },
            { tag: "b10", hex: "#7aa4ef" },
            { tag: "b11", hex: "#6283bf" },
            { tag: "gray1", hex: "#ffffff" },
            { tag: "gray2", hex: "#f5f5f5" },
            { tag: "gray3", hex: "#e8e8e8" },
            { tag: "gray4", hex: "#d9d9d9" },
            { tag: "gray5", hex: "#bfbfbf" },
            { tag: "gray6", hex: "#8c8c8c" },
            { tag: "gray7", hex: "#434343" },
            { tag: "gray8", hex: "#141414" },
            { tag: "grayB0", hex: "#f8f8fb" },
            { tag: "grayB1", hex: "#f1f1f5" },
            { tag: "grayB2", hex: "#ededf3" },
            { tag: "grayB3", hex: "#e6e6ef" },
            { tag: "grayB4", hex: "#cfcfdf" },
            { tag: "grayB5", hex: "#bfbfcf" },
            { tag: "grayB6", hex: "#93939e" },
            { tag: "grayB7", hex: "#5a5a5e" },
            { tag: "grayB8", hex: "#404044" },
            { tag: "grayB9", hex: "#27272a" },
            { tag: "grayB10", hex: "#0f0f1d" },
            { tag: "bGray1", hex: "#f6f8fb" },
            { tag: "bGray2", hex: "#f4f4f8" },
            { tag: "bGray3", hex: "#e7e9ef" },
            { tag: "bGray4", hex: "#d4d8e2" },
            { tag: "bGray5", hex: "#c6cddc" },
            { tag: "bGray6", hex: "#b9c2d5" },
            { tag: "bGray7", hex: "#abb5cc" },
            { tag: "bGray8", hex: "#7d869d" },
            { tag: "bGray9", hex: "#454e66" },
            { tag: "bGray10", hex: "#0c1a34" },
        ]
    }
    function test_colour(data) {
        var c = GColor[data.tag]
        verify(c !== undefined, data.tag + " missing")
        compare(c.toString(), data.hex)
        compare(c.a, 1.0)
    }

    function test_transparent() {
        compare(GColor.transparent.a, 0)
        compare(GColor.transparent.r, 0)
        compare(GColor.transparent.g, 0)
        compare(GColor.transparent.b, 0)
    }

    // Exactly the 96 colours: nothing beyond the families' ends, grayB starts at 0.
    function test_family_ends_data() {
        return [ { tag: "gray0" }, { tag: "gray9" }, { tag: "bGray0" }, { tag: "bGray11" },
                 { tag: "grayB11" }, { tag: "brandColor0" }, { tag: "brandColor12" }, { tag: "b12" } ]
    }
    function test_family_ends(data) {
        compare(GColor[data.tag], undefined)
    }

    function test_read_only() {
        var before = GColor.b10.toString()
        try { GColor.b10 = "red" } catch (e) {}
        compare(GColor.b10.toString(), before)
    }

    function test_lightest_first_data() {
        return [ { tag: "brandColor", first: 1, last: 11 }, { tag: "r", first: 1, last: 11 },
                 { tag: "gray", first: 1, last: 8 }, { tag: "grayB", first: 0, last: 10 },
                 { tag: "bGray", first: 1, last: 10 } ]
    }
    function test_lightest_first(data) {
        function lightness(c) { return c.r * 0.3 + c.g * 0.59 + c.b * 0.11 }
        for (var i = data.first; i < data.last; ++i)
            verify(lightness(GColor[data.tag + i]) > lightness(GColor[data.tag + (i + 1)]),
                   data.tag + i + " not lighter than " + data.tag + (i + 1))
    }
}
