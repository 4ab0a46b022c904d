import QtQuick
import QtTest
import "qrc:/halvoren/gui/windows/ThumbnailsWindow/ThumbnailsWindowSizing.js" as Sizing

// The detached thumbnails window's sizing: limits per layout, the screen's clamp, a minimum above the
// maximum, the geometry kept on the screen, and the edges that resize the window by hand.
TestCase {
    name: "ThumbnailsWindowSizing"

    readonly property var screen: ({ x: 0, y: 0, width: 1920, height: 1080 })

    function test_clamp_data() {
        return [
            { tag: "inside", min: 0, value: 5, max: 10, expected: 5 },
            { tag: "below", min: 0, value: -5, max: 10, expected: 0 },
            { tag: "above", min: 0, value: 15, max: 10, expected: 10 },
            { tag: "minimumAboveMaximum", min: 20, value: 15, max: 10, expected: 10 }
        ]
    }
    function test_clamp(data) {
        compare(Sizing.clamp(data.min, data.value, data.max), data.expected)
    }

    function test_limits_data() {
        return [
            { tag: "horizontal", layout: Sizing.Horizontal, content: { width: 600, height: 120 }, rows: 400,
              min: { width: 612, height: 162 }, max: { width: 1920, height: 162 } },
            { tag: "vertical", layout: Sizing.Vertical, content: { width: 200, height: 500 }, rows: 400,
              min: { width: 212, height: 542 }, max: { width: 212, height: 1080 } },
            { tag: "gridThreeRows", layout: Sizing.Grid, content: { width: 400, height: 900 }, rows: 390,
              min: { width: 412, height: 432 }, max: { width: 1920, height: 1080 } },
            { tag: "gridCappedByTheScreen", layout: Sizing.Grid, content: { width: 400, height: 900 }, rows: 1500,
              min: { width: 412, height: 1080 }, max: { width: 1920, height: 1080 } },
            { tag: "wideContentCappedByTheScreen", layout: Sizing.Horizontal, content: { width: 2500, height: 120 },
              rows: 0, min: { width: 1920, height: 162 }, max: { width: 1920, height: 162 } }
        ]
    }
    function test_limits(data) {
        const min = Sizing.minWindowSize(screen, data.content, data.rows, data.layout)
        compare(min.width, data.min.width)
        compare(min.height, data.min.height)
        const max = Sizing.maxWindowSize(screen, min, data.layout)
        compare(max.width, data.max.width)
        compare(max.height, data.max.height)
    }

    function test_geometry_data() {
        return [
            // A horizontal strip taller than its content shrinks to it about its centre.
            { tag: "horizontalShrinksAboutItsCentre", layout: Sizing.Horizontal,
              window: { x: 100, y: 300, width: 800, height: 400 }, content: { width: 600, height: 120 }, rows: 0,
              expected: { x: 100, y: 394, width: 800, height: 162 } },
            // Dragged partly off the right and bottom edges: moved back inside.
            { tag: "keptOnTheScreen", layout: Sizing.Horizontal,
              window: { x: 1700, y: 1000, width: 612, height: 162 }, content: { width: 600, height: 120 }, rows: 0,
              expected: { x: 1308, y: 918, width: 612, height: 162 } },
            { tag: "keptOnASecondScreen", layout: Sizing.Vertical, screen: { x: 1920, y: 0, width: 1280, height: 1024 },
              window: { x: 1800, y: 10, width: 212, height: 542 }, content: { width: 200, height: 500 }, rows: 0,
              expected: { x: 1920, y: 10, width: 212, height: 542 } }
        ]
    }
    function test_geometry(data) {
        const next = Sizing.nextGeometry(data.window, data.screen || screen, data.content, data.rows, data.layout)
        compare(next.x, data.expected.x)
        compare(next.y, data.expected.y)
        compare(next.width, data.expected.width)
        compare(next.height, data.expected.height)
    }

    readonly property var size: ({ width: 400, height: 300 })
    readonly property var resizable: ({ minimumWidth: 200, maximumWidth: 1920, minimumHeight: 150, maximumHeight: 1080 })

    function test_edges_data() {
        const fixedHeight = { minimumWidth: 200, maximumWidth: 1920, minimumHeight: 150, maximumHeight: 150 }
        return [
            { tag: "gridInside", layout: Sizing.Grid, x: 7, y: 7, edges: 0, cursor: Qt.ArrowCursor },
            { tag: "gridTopLeft", layout: Sizing.Grid, x: 6, y: 0, edges: Qt.TopEdge | Qt.LeftEdge, cursor: Qt.SizeFDiagCursor },
            { tag: "gridBottomRight", layout: Sizing.Grid, x: 394, y: 299, edges: Qt.BottomEdge | Qt.RightEdge,
              cursor: Qt.SizeFDiagCursor },
            { tag: "gridTopRight", layout: Sizing.Grid, x: 399, y: 3, edges: Qt.TopEdge | Qt.RightEdge, cursor: Qt.SizeBDiagCursor },
            { tag: "gridBottomLeft", layout: Sizing.Grid, x: 0, y: 294, edges: Qt.BottomEdge | Qt.LeftEdge, cursor: Qt.SizeBDiagCursor },
            { tag: "gridLeft", layout: Sizing.Grid, x: 2, y: 150, edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
            { tag: "gridBottom", layout: Sizing.Grid, x: 200, y: 297, edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
            // A strip resizes only sideways, a column only up and down.
            { tag: "stripTop", layout: Sizing.Horizontal, x: 200, y: 1, edges: 0, cursor: Qt.ArrowCursor },
            { tag: "stripTopRight", layout: Sizing.Horizontal, x: 398, y: 1, edges: Qt.RightEdge, cursor: Qt.SizeHorCursor },
            { tag: "columnLeft", layout: Sizing.Vertical, x: 1, y: 150, edges: 0, cursor: Qt.ArrowCursor },
            { tag: "columnBottomLeft", layout: Sizing.Vertical, x: 1, y: 299, edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
            // A grid the screen holds at its minimum height has no top or bottom edge either.
            { tag: "gridAtItsHeight", layout: Sizing.Grid, limits: fixedHeight, x: 0, y: 0, edges: Qt.LeftEdge,
              cursor: Qt.SizeHorCursor }
        ]
    }
    function test_edges(data) {
        const edges = Sizing.edgesAt(data.x, data.y, size, data.limits || resizable, data.layout, 6)
        compare(edges, data.edges)
        compare(Sizing.cursorFor(edges), data.cursor)
    }

    function test_resized_data() {
        const start = { x: 100, y: 100, width: 400, height: 300 }
        return [
            { tag: "bottomRightGrows", edges: Qt.BottomEdge | Qt.RightEdge, dx: 50, dy: 30,
              expected: { x: 100, y: 100, width: 450, height: 330 } },
            { tag: "leftKeepsTheRightEdge", edges: Qt.LeftEdge, dx: -60, dy: 40,
              expected: { x: 40, y: 100, width: 460, height: 300 } },
            { tag: "topStopsAtTheMinimum", edges: Qt.TopEdge, dx: 0, dy: 500,
              expected: { x: 100, y: 250, width: 400, height: 150 } },
            { tag: "rightStopsAtTheMaximum", edges: Qt.RightEdge, dx: 5000, dy: 0,
              expected: { x: 100, y: 100, width: 1920, height: 300 } }
        ].map(row => Object.assign(row, { start: start }))
    }
    function test_resized(data) {
        const next = Sizing.resizedGeometry(data.start, data.dx, data.dy, data.edges, resizable)
        compare(next.x, data.expected.x)
        compare(next.y, data.expected.y)
        compare(next.width, data.expected.width)
        compare(next.height, data.expected.height)
    }
}
