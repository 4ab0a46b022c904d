import QtQuick
import gui

// Four triangles about the centre, black inside and an edge colour cycling through seven hues.
// Drawn with a canvas: an animated vector picture would need a web view.
// Each shown colour redraws the whole window, so the panel keeps that cheap and rare: the canvas holds
// only the fall-off to black, painted once a size, over a square of the edge colour (black fading out
// over a colour is black fading to that colour), and the colour moves in steps of a few levels of its
// fastest channel, which the eye does not tell from a smooth change, not on every animation tick.
Item {
    id: controller

    property int currentColorIndex: 0
    property var colors: [Colors.landing_edge_1, Colors.landing_edge_2, Colors.landing_edge_3, Colors.landing_edge_4,
        Colors.landing_edge_5, Colors.landing_edge_6, Colors.landing_edge_7]
    property color fromColor: colors[0]
    property color toColor: colors[1]
    property real progress: 0.0
    readonly property alias animation: animation
    // Levels of the fastest-changing channel between two shown colours.
    property int levelsPerStep: 6
    // Steps of the current transition, and the edge colour shown: progress taken down to its last step.
    readonly property int transitionSteps: Math.max(1, Math.ceil(largestChannelChange(fromColor, toColor) / levelsPerStep))
    readonly property string edgeColor: interpolateColor(fromColor, toColor, Math.floor(progress * transitionSteps) / transitionSteps)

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

    // The largest difference of one channel between two colours, 0 to 255.
    function largestChannelChange(c1, c2) {
        return Math.round(255 * Math.max(Math.abs(c1.r - c2.r), Math.abs(c1.g - c2.g), Math.abs(c1.b - c2.b)))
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

    // The edge colour, under the fall-off that covers it exactly.
    Rectangle {
        objectName: "landingEdgeColour"
        width: fallOff.width
        height: fallOff.height
        x: fallOff.x
        y: fallOff.y
        color: controller.edgeColor
        visible: fallOff.visible
    }

    // The four triangles' fall-off in one canvas, without antialiasing: every pixel then belongs to
    // exactly one triangle, where smoothed edges would let the colour under them show through as lines
    // along the diagonals. The fall-off is continuous across them, so no edge is seen.
    Canvas {
        id: fallOff
        objectName: "landingFallOff"
        readonly property real side: Math.min(controller.width, controller.height)
        width: side
        height: side
        x: (controller.width - width) / 2
        y: (controller.height - height) / 2
        visible: side > 0
        antialiasing: false
        onWidthChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            var s = width
            var c = s / 2
            ctx.clearRect(0, 0, s, s)
            // Each triangle: apex at the centre, base along one side; from the centre to 0.35 of the way
            // to the base black, then fading out. The apex is a little off the pixel grid, so that no
            // pixel's centre lies on a diagonal, shared by two triangles.
            var bases = [[0, s, s, s], [0, 0, 0, s], [0, 0, s, 0], [s, 0, s, s]]
            for (var i = 0; i < 4; ++i) {
                var b = bases[i]
                var gradient = ctx.createLinearGradient(c, c, (b[0] + b[2]) / 2, (b[1] + b[3]) / 2)
                gradient.addColorStop(0, "black")
                gradient.addColorStop(0.35, "black")
                gradient.addColorStop(1, "transparent")
                ctx.beginPath()
                ctx.moveTo(c + 0.3, c + 0.1)
                ctx.lineTo(b[0], b[1])
                ctx.lineTo(b[2], b[3])
                ctx.closePath()
                ctx.fillStyle = gradient
                ctx.fill()
            }
        }
    }
}
