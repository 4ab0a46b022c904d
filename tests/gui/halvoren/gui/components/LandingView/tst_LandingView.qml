import QtQuick
import QtTest
import gui

// The landing frame: its columns at any width, its scrolling when the window is low, and the colour
// cycle of its panel.
Item {
    id: root
    width: 1400
    height: 900

    Component {
        id: landingComponent
        Item {
            property alias view: landing
            LandingView {
                id: landing
                headerContent: Rectangle { objectName: "header"; implicitHeight: 48; color: "red" }
                bodyContent: Rectangle { objectName: "body"; implicitHeight: 700; color: "blue" }
            }
        }
    }
    Component {
        id: bodyOnlyComponent
        Item {
            LandingView {
                bodyContent: Rectangle { objectName: "body"; implicitHeight: 100 }
            }
        }
    }
    Component {
        id: imageComponent
        LandingImageView {}
    }
    Component {
        id: paintSpy
        SignalSpy { signalName: "paint" }
    }

    TestCase {
        name: "LandingView"
        when: windowShown

        function frame(width, height) {
            return createTemporaryObject(landingComponent, root, { width: width, height: height })
        }

        function test_theRightColumnNeverNarrowerThan600_data() {
            return [{ tag: "narrow", width: 640 }, { tag: "medium", width: 1024 }, { tag: "wide", width: 1400 }]
        }
        function test_theRightColumnNeverNarrowerThan600(data) {
            const f = frame(data.width, 900)
            const content = findChild(f, "landingContent")
            const image = findChild(f, "landingImage")
            tryVerify(() => content.width >= 600)
            if (data.width >= 600 + 96 + 48)
                fuzzyCompare(image.width, data.width - content.width - 96 - 48, 1)
        }

        function test_aScreenWithoutHeaderShowsItsBody() {
            const f = createTemporaryObject(bodyOnlyComponent, root, { width: 1024, height: 600 })
            compare(findChild(f, "headerLoader").item, null)
            verify(findChild(f, "body") !== null)
        }

        function test_theBarIsNeededOnlyWhenTheWindowIsLow() {
            const tall = frame(1024, 1000)
            compare(findChild(tall, "landingScrollBar").isScrollBarNeeded, false)
            const low = frame(1024, 400)
            compare(findChild(low, "landingScrollBar").isScrollBarNeeded, true)
        }

        function test_oneWheelNotchScrollsOneStep_data() {
            return [
                { tag: "down", deltas: [-120], positions: [0.025] },
                { tag: "downThenUp", deltas: [-120, 120], positions: [0.025, 0] },
                { tag: "twiceDown", deltas: [-120, -120], positions: [0.025, 0.05] },
                { tag: "upAtTheTop", deltas: [120], positions: [0] },
            ]
        }
        function test_oneWheelNotchScrollsOneStep(data) {
            const f = frame(1024, 400)
            const bar = findChild(f, "landingScrollBar")
            const flick = findChild(f, "landingFlickable")
            for (let i = 0; i < data.deltas.length; ++i) {
                mouseWheel(flick, 500, 200, 0, data.deltas[i])
                tryCompare(bar, "position", data.positions[i], 2000)
            }
            wait(450)
            fuzzyCompare(bar.position, data.positions[data.positions.length - 1], 0.0001)
            // The content follows the bar.
            verify(data.positions[data.positions.length - 1] === 0 ? flick.contentY === 0 : flick.contentY > 0)
        }

        // A notch without a vertical part (sideways) counts as one down.
        function test_aNotchWithoutVerticalDeltaScrollsDown() {
            const f = frame(1024, 400)
            const bar = findChild(f, "landingScrollBar")
            bar.scrollElements({ angleDelta: Qt.point(-120, 0) })
            tryCompare(bar, "position", 0.025, 2000)
        }

        function test_theContentCannotBeDraggedPastItsEnds() {
            const f = frame(1024, 400)
            const flick = findChild(f, "landingFlickable")
            compare(flick.boundsBehavior, Flickable.StopAtBounds)
            mouseDrag(flick, 500, 100, 0, 250)
            compare(flick.contentY, 0)
        }

        function test_interpolateColor_data() {
            return [
                { tag: "start", c1: "#FC0303", c2: "#FC8903", t: 0, expected: "#fc0303" },
                { tag: "end", c1: "#FC0303", c2: "#FC8903", t: 1, expected: "#fc8903" },
                { tag: "halfUp", c1: "#030303", c2: "#040404", t: 0.5, expected: "#040404" },
                { tag: "noHash", c1: "000000", c2: "ffffff", t: 0.5, expected: "#808080" },
                { tag: "padded", c1: "#000000", c2: "#101010", t: 0.5, expected: "#080808" },
            ]
        }
        function test_interpolateColor(data) {
            const image = createTemporaryObject(imageComponent, root, { width: 200, height: 200 })
            compare(image.interpolateColor(data.c1, data.c2, data.t), data.expected)
        }

        // Every transition of the cycle: the shown colour moves in steps of at most a few levels, never
        // strays further than a step from the smooth colour, and changes far less often than the
        // animation ticks (each change redraws the window).
        function test_theEdgeColourStepsByFewLevels_data() {
            const colors = ["#FC0303", "#FC8903", "#FCF203", "#80FC03", "#0384FC", "#6203FC", "#FC03F2"]
            return colors.map((from, i) => ({ tag: from + "->" + colors[(i + 1) % 7], from: from, to: colors[(i + 1) % 7] }))
        }
        function test_theEdgeColourStepsByFewLevels(data) {
            const image = createTemporaryObject(imageComponent, root, { width: 200, height: 200 })
            image.animation.stop()
            image.fromColor = data.from
            image.toColor = data.to
            const channels = c => [c.r, c.g, c.b].map(v => Math.round(v * 255))
            const apart = (a, b) => Math.max(...channels(Qt.color(a)).map((v, k) => Math.abs(v - channels(Qt.color(b))[k])))
            const ticks = 210 // 3.5 s at 60 Hz
            let shown = [], previous = ""
            for (let tick = 0; tick <= ticks; ++tick) {
                image.progress = tick / ticks
                verify(apart(image.edgeColor, image.interpolateColor(data.from, data.to, image.progress)) <= image.levelsPerStep + 1,
                       image.edgeColor + " at " + image.progress)
                if (image.edgeColor !== previous) {
                    if (previous !== "")
                        verify(apart(previous, image.edgeColor) <= image.levelsPerStep + 1, previous + " to " + image.edgeColor)
                    shown.push(image.edgeColor)
                    previous = image.edgeColor
                }
            }
            compare(shown[0], image.interpolateColor(data.from, data.to, 0))
            compare(shown[shown.length - 1], image.interpolateColor(data.from, data.to, 1))
            compare(shown.length, image.transitionSteps + 1)
            verify(shown.length <= ticks / 3, shown.length + " colours")
        }

        // The picture at a fixed colour: black within 0.35 of the way out, the colour at the edges, the
        // fall-off in between, and no line along the diagonals where two triangles meet; a colour step
        // paints nothing again.
        function test_thePanelsPicture() {
            const image = createTemporaryObject(imageComponent, root, { width: 300, height: 200 })
            image.animation.stop()
            image.fromColor = "#0384FC"
            image.toColor = "#0384FC"
            const fallOff = findChild(image, "landingFallOff")
            waitForRendering(image)
            const paints = createTemporaryObject(paintSpy, root, { target: fallOff })
            // A paint the colours above asked for may land a frame late on a slow machine: it goes first.
            waitForRendering(image)
            paints.clear()
            image.progress = 0.5
            waitForRendering(image)
            compare(paints.count, 0)
            const grabbed = grabImage(image)
            // The square is 200 x 200 from x 50; its centre at (150, 100).
            const level = (x, y) => Math.round(grabbed.pixel(x, y).b * 255)
            compare(level(150, 100), 0)
            compare(level(150 + 30, 100 - 20), 0)
            fuzzyCompare(level(50, 100), 0xFC, 3)
            fuzzyCompare(level(150, 199), 0xFC, 3)
            // Two thirds of the way from 0.35 to the edge.
            fuzzyCompare(level(150, 100 + Math.round(100 * (0.35 + 0.65 * 2 / 3))), Math.round(0xFC * 2 / 3), 6)
            for (let d = 10; d < 100; d += 7) {
                for (const [sx, sy] of [[1, 1], [-1, 1], [1, -1], [-1, -1]]) {
                    const x = 150 + sx * d, y = 100 + sy * d
                    const around = (level(x - 2, y) + level(x + 2, y)) / 2
                    verify(Math.abs(level(x, y) - around) <= 6, "seam at " + x + "," + y + ": " + level(x, y) + " among " + around)
                }
            }
        }

        function test_theCycleWrapsAfterSevenTransitions() {
            const image = createTemporaryObject(imageComponent, root, { width: 200, height: 200 })
            const seen = []
            for (let i = 0; i < 7; ++i) {
                seen.push(image.currentColorIndex)
                image.nextTransition()
            }
            compare(seen, [0, 1, 2, 3, 4, 5, 6])
            compare(image.currentColorIndex, 0)
            verify(Qt.colorEqual(image.fromColor, "#FC0303"))
            verify(Qt.colorEqual(image.toColor, "#FC8903"))
            compare(image.progress, 0)
            verify(image.animation.running)
            // Stopped from outside, it stays stopped.
            image.animation.stop()
            wait(50)
            compare(image.animation.running, false)
            compare(image.currentColorIndex, 0)
        }
    }
}
