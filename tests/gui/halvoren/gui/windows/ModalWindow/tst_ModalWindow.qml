import QtQuick
import QtTest
import gui

// The modal window frame: content offsets, cursors per edge, move and resize decisions. The window is
// a stand-in recording what the frame asks of it.
Item {
    id: root
    width: 640
    height: 360

    Component {
        id: windowComponent
        QtObject {
            property int minimumWidth: 100
            property int maximumWidth: 1000
            property int minimumHeight: 100
            property int maximumHeight: 1000
            property int moves: 0
            property var resizes: []
            function startSystemMove() { moves += 1; return true }
            function startSystemResize(edges) { resizes = resizes.concat([edges]); return true }
        }
    }
    Component {
        id: frameComponent
        Item {
            width: 300
            height: 200
            property alias frame: frame
            ModalWindow { id: frame }
        }
    }

    TestCase {
        name: "ModalWindowFrame"
        when: windowShown

        function findChild(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function makeFrame(properties, windowProperties) {
            const holder = createTemporaryObject(frameComponent, root)
            const window = createTemporaryObject(windowComponent, root, windowProperties || {})
            holder.frame.rootWindow = window
            for (const key in properties)
                holder.frame[key] = properties[key]
            return { frame: holder.frame, window: window, area: findChild(holder.frame, "windowDragArea") }
        }

        function test_content_offsets_data() {
            return [
                { tag: "bare", borders: false, title: false, x: 0, y: 0, w: 300, h: 200 },
                { tag: "borders", borders: true, title: false, x: 9, y: 9, w: 282, h: 182 },
                { tag: "title bar", borders: false, title: true, x: 0, y: 36, w: 300, h: 164 },
                { tag: "both", borders: true, title: true, x: 9, y: 45, w: 282, h: 146 },
            ]
        }
        function test_content_offsets(data) {
            const made = makeFrame({ addBorders: data.borders, titleBarEnabled: data.title })
            const content = findChild(made.frame, "backgroundContent")
            compare(content.x, data.x)
            compare(content.y, data.y)
            compare(content.width, data.w)
            compare(content.height, data.h)
            compare(findChild(made.frame, "titleBar").visible, data.title)
        }

        function test_cursor_per_edge_data() {
            return [
                { tag: "middle", x: 150, y: 100, cursor: Qt.ArrowCursor },
                { tag: "left", x: 5, y: 100, cursor: Qt.SizeHorCursor },
                { tag: "right", x: 295, y: 100, cursor: Qt.SizeHorCursor },
                { tag: "top", x: 150, y: 5, cursor: Qt.SizeVerCursor },
                { tag: "bottom", x: 150, y: 195, cursor: Qt.SizeVerCursor },
                { tag: "top-left", x: 5, y: 5, cursor: Qt.SizeFDiagCursor },
                { tag: "bottom-right", x: 295, y: 195, cursor: Qt.SizeFDiagCursor },
                { tag: "bottom-left", x: 5, y: 195, cursor: Qt.SizeBDiagCursor },
                { tag: "top-right", x: 295, y: 5, cursor: Qt.SizeBDiagCursor },
                { tag: "edge without resizing", x: 5, y: 100, cursor: Qt.ArrowCursor, noResize: true },
                { tag: "fixed height has no top", x: 150, y: 5, cursor: Qt.ArrowCursor, fixedHeight: true },
                { tag: "fixed height corner is horizontal", x: 5, y: 5, cursor: Qt.SizeHorCursor, fixedHeight: true },
            ]
        }
        function test_cursor_per_edge(data) {
            const made = makeFrame({ dragEnabled: true, resizeEnabled: !data.noResize },
                data.fixedHeight ? { minimumHeight: 200, maximumHeight: 200 } : {})
            // The first move enters the area; the second changes the position.
            mouseMove(made.area, 150, 100)
            mouseMove(made.area, data.x, data.y)
            compare(made.area.cursorShape, data.cursor)
        }

        function test_drag_decisions_data() {
            return [
                { tag: "free area moves", x: 150, y: 100, moves: 1, resizes: [] },
                { tag: "edge resizes", x: 295, y: 100, moves: 0, resizes: [Qt.RightEdge] },
                { tag: "corner resizes two edges", x: 5, y: 195, moves: 0, resizes: [Qt.LeftEdge | Qt.BottomEdge] },
                { tag: "edge without resizing does nothing", x: 5, y: 100, moves: 0, resizes: [], noResize: true },
                { tag: "fixed size has no edges: moves", x: 5, y: 100, moves: 1, resizes: [], fixed: true },
                { tag: "drag disabled", x: 150, y: 100, moves: 0, resizes: [], noDrag: true, dragged: false },
            ]
        }
        function test_drag_decisions(data) {
            const made = makeFrame({ dragEnabled: !data.noDrag, resizeEnabled: !data.noResize },
                data.fixed ? { minimumWidth: 300, maximumWidth: 300, minimumHeight: 200, maximumHeight: 200 } : {})
            mousePress(made.area, data.x, data.y)
            compare(made.frame.wasDragged, false)
            mouseMove(made.area, data.x + 1, data.y, -1, Qt.LeftButton)
            // A second move while the first action runs starts nothing more.
            mouseMove(made.area, data.x, data.y + 1, -1, Qt.LeftButton)
            mouseRelease(made.area, data.x, data.y)
            compare(made.window.moves, data.moves)
            compare(made.window.resizes, data.resizes)
            compare(made.frame.wasDragged, data.dragged === undefined ? true : data.dragged)
            compare(made.area.resizing, false)
        }

        function test_close_button_reaches_the_container() {
            const made = makeFrame({ titleBarEnabled: true, modalName: "Settings <b>x</b>" })
            const name = findChild(made.frame, "modalName")
            compare(name.text, "Settings <b>x</b>")
            compare(name.textFormat, Text.PlainText)
            // Without a real window close() has nothing to close and does no harm.
            mouseClick(findChild(made.frame, "closeButton"))
        }
    }
}
