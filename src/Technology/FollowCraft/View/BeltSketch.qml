import QtQuick 2.14
import TPControls 1.0

// A drawing of the belt for the boundary and detection pages: a straight belt (kind 0), a
// straight belt with tilted bounds (kind 1) or a disc (kind 2), with its labelled marks.
Rectangle {
    id: sketch

    property int kind: 0
    property int beltIndex: 0
    property var labels: []          // texts of the marks, in drawing order
    property bool sensor: false      // a sensor mark instead of the camera

    function qtr(t) { return typeof TR !== "undefined" && TR ? TR.qtr(t) : t }

    width: 296
    height: 238
    radius: 4
    color: GColor.gray2
    border.color: GColor.gray3

    onKindChanged: canvas.requestPaint()
    onSensorChanged: canvas.requestPaint()

    Text {
        textFormat: Text.PlainText
        x: 8; y: 6
        text: sketch.qtr("传送带") + sketch.beltIndex
        font.pixelSize: 14
        color: GColor.gray8
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        anchors.topMargin: 28
        onPaint: {
            var c = getContext("2d")
            c.reset()
            c.lineWidth = 2
            var w = width, h = height
            if (sketch.kind === 2) {
                var cx = w / 2, cy = h / 2 - 4, r = Math.min(w, h) / 2 - 24
                c.fillStyle = "#D9DCE3"
                c.beginPath(); c.arc(cx, cy, r, 0, 2 * Math.PI); c.fill()
                var angles = [-2.4, -1.6, -0.7]
                var colours = ["#E05A47", "#2F7D4F", "#295AB0"]
                for (var i = 0; i < angles.length; ++i) {
                    c.strokeStyle = colours[i]
                    c.beginPath(); c.moveTo(cx, cy)
                    c.lineTo(cx + r * Math.cos(angles[i]), cy + r * Math.sin(angles[i])); c.stroke()
                }
                c.strokeStyle = "#434343"
                c.beginPath(); c.arc(cx, cy, r + 10, 0.3, 1.2); c.stroke()
                return
            }
            var top = Math.max(10, h * 0.18), bottom = h - Math.max(24, h * 0.28)
            c.fillStyle = "#D9DCE3"
            c.fillRect(10, top, w - 20, bottom - top)
            if (sketch.sensor) {
                // the sensor's beam across the belt before the first mark
                c.strokeStyle = "#E6A23C"
                c.setLineDash([4, 3])
                c.beginPath(); c.moveTo(36, top - 8); c.lineTo(36, bottom + 8); c.stroke()
                c.setLineDash([])
                c.fillStyle = "#E6A23C"
                c.fillRect(30, top - 14, 12, 8)
            }
            var xs = [70, 150, 230]
            var colours2 = ["#E05A47", "#2F7D4F", "#295AB0"]
            for (var j = 0; j < xs.length; ++j) {
                c.strokeStyle = colours2[j]
                c.beginPath()
                var tilt = sketch.kind === 1 ? 24 : 0
                c.moveTo(xs[j] - tilt, top - 6); c.lineTo(xs[j] + tilt, bottom + 6); c.stroke()
            }
            var arrow = bottom + (h - bottom) * 0.4
            c.strokeStyle = "#434343"
            c.beginPath(); c.moveTo(20, arrow); c.lineTo(w - 30, arrow); c.stroke()
            c.beginPath(); c.moveTo(w - 30, arrow - 6); c.lineTo(w - 20, arrow); c.lineTo(w - 30, arrow + 6); c.stroke()
        }
    }
    // The mark labels: along the top of the straight belt, around the disc.
    Repeater {
        model: sketch.labels
        Text {
            textFormat: Text.PlainText
            readonly property var straight: [Qt.point(40, 42), Qt.point(120, 42), Qt.point(200, 42), Qt.point(100, 212)]
            readonly property var disc: [Qt.point(20, 40), Qt.point(110, 34), Qt.point(200, 206), Qt.point(200, 40)]
            readonly property point at: (sketch.kind === 2 ? disc : straight)[Math.min(index, 3)]
            x: at.x
            y: at.y
            text: sketch.qtr(modelData)
            font.pixelSize: 12
            color: GColor.gray7
        }
    }
}
