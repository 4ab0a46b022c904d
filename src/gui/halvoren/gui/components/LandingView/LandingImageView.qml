import QtQuick
import gui

// Four triangles about the centre, black inside and an edge colour cycling through seven hues.
// Drawn with canvases: an animated vector picture would need a web view.
Item {
    id: controller

    property int currentColorIndex: 0
    property var colors: ["#FC0303", "#FC8903", "#FCF203", "#80FC03", "#0384FC", "#6203FC", "#FC03F2"]
    property color fromColor: colors[0]
    property color toColor: colors[1]
    property real progress: 0.0
    readonly property alias animation: animation

    function interpolateColor(c1, c2, t) {
        var pattern = /^#?([a-f\d]{2})([a-f\d]{2})([a-f\d]{2})$/i
        var a = pattern.exec(String(c1))
        var b = pattern.exec(String(c2))
        if (!a || !b)
            return String(c1)
        var text = "#"
        for (var i = 1; i <= 3; ++i) {
            var from = parseInt(a[i], 16)
            var to = parseInt(b[i], 16)
            var channel = Math.round(from + (to - from) * t).toString(16)
            text += channel.length < 2 ? "0" + channel : channel
        }
        return text
    }

    // The next colour pair, from the colour the last transition ended at.
    function nextTransition() {
        currentColorIndex = (currentColorIndex + 1) % colors.length
        fromColor = toColor
        toColor = colors[(currentColorIndex + 1) % colors.length]
        progress = 0.0
        animation.start()
    }

    // Only a transition that ran to its end starts the next: a stopped one (its item going) stays stopped.
    PropertyAnimation {
        id: animation
        target: controller
        property: "progress"
        from: 0.0
        to: 1.0
        duration: 3500
        onFinished: controller.nextTransition()
    }

    Component.onCompleted: animation.start()

    Repeater {
        model: 4
        delegate: Item {
            id: triangle
            readonly property real side: Math.min(controller.width, controller.height)
            width: side
            height: side / 2
            x: (controller.width - width) / 2
            y: (controller.height - height) / 2
            rotation: index * 90
            visible: side > 0

            Canvas {
                id: canvas
                anchors.fill: parent
                transform: Translate { y: canvas.width / 4 }
                onPaint: {
                    var ctx = getContext("2d")
                    var w = width
                    var h = height
                    ctx.clearRect(0, 0, w, h)
                    var gradient = ctx.createLinearGradient(0, 0, 0, h)
                    gradient.addColorStop(0, "black")
                    gradient.addColorStop(0.35, "black")
                    gradient.addColorStop(1, controller.interpolateColor(controller.fromColor, controller.toColor, controller.progress))
                    ctx.beginPath()
                    ctx.moveTo(w / 2, 0)
                    ctx.lineTo(0, h)
                    ctx.lineTo(w, h)
                    ctx.closePath()
                    ctx.fillStyle = gradient
                    ctx.fill()
                }
            }

            Connections {
                target: controller
                function onProgressChanged() { canvas.requestPaint() }
            }
        }
    }
}
