import QtQuick 2.14

// Rectangle with its own radius per corner: top-left, top-right, bottom-right, bottom-left.
Rectangle {
    id: root

    property var radiusArr: [0, 0, 0, 0]
    property color bgColor: "transparent"
    property real borderWidth: 0
    property color borderColor: "transparent"

    color: "transparent"
    onRadiusArrChanged: canvas.requestPaint()
    onBgColorChanged: canvas.requestPaint()
    onBorderWidthChanged: canvas.requestPaint()
    onBorderColorChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        antialiasing: true
        renderStrategy: Canvas.Cooperative
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var h = root.borderWidth / 2
            var w = width - 2 * h, ht = height - 2 * h
            var r = root.radiusArr || [0, 0, 0, 0]
            function rad(i) { return Math.max(0, Math.min(r[i] || 0, w / 2, ht / 2)) }
            ctx.beginPath()
            ctx.moveTo(h + rad(0), h)
            ctx.lineTo(h + w - rad(1), h)
            ctx.arcTo(h + w, h, h + w, h + rad(1), rad(1))
            ctx.lineTo(h + w, h + ht - rad(2))
            ctx.arcTo(h + w, h + ht, h + w - rad(2), h + ht, rad(2))
            ctx.lineTo(h + rad(3), h + ht)
            ctx.arcTo(h, h + ht, h, h + ht - rad(3), rad(3))
            ctx.lineTo(h, h + rad(0))
            ctx.arcTo(h, h, h + rad(0), h, rad(0))
            ctx.closePath()
            ctx.fillStyle = root.bgColor
            ctx.fill()
            if (root.borderWidth > 0) {
                ctx.lineWidth = root.borderWidth
                ctx.strokeStyle = root.borderColor
                ctx.stroke()
            }
        }
    }
}
