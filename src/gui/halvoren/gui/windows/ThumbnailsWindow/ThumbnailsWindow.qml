import QtQuick
import gui
import "qrc:/halvoren/gui/windows/ThumbnailsWindow/ThumbnailsWindowSizing.js" as Sizing

// The detached thumbnails: a title bar with the thumbnails' own actions over the room's tiles. The
// window is frameless, so the whole window is its own frame: its edges resize it where its layout can
// change size, anywhere else drags it. The window's limits and size follow the tiles' smallest
// arrangement and the screen.
ThumbnailsViewController {
    id: root
    objectName: "windowController"
    anchors.fill: parent

    readonly property int layout: rootWindow ? rootWindow.layout : Sizing.Grid
    readonly property int edgeBand: 6

    function contentSize() {
        const size = thumbnailsController.minContentSize
        return { width: size.width, height: size.height }
    }

    function applySize() {
        if (!rootWindow)
            return
        const screen = availableScreenGeometry
        const window = { x: rootWindow.x, y: rootWindow.y, width: rootWindow.width, height: rootWindow.height }
        const next = Sizing.nextGeometry(window, { x: screen.x, y: screen.y, width: screen.width, height: screen.height },
                                         contentSize(), thumbnailsController.maxContentHeight, layout)
        rootWindow.minimumWidth = next.minimumWidth
        rootWindow.minimumHeight = next.minimumHeight
        rootWindow.maximumWidth = next.maximumWidth
        rootWindow.maximumHeight = next.maximumHeight
        // In one request: each of x, y, width and height set alone would send the others as the window
        // last heard them, which under a window manager can be from before the previous request.
        rootWindow.setGeometry(next.x, next.y, next.width, next.height)
        hideWindowStandardButtons()
    }

    onRootWindowChanged: applySize()
    onUpdateWindowSize: applySize()

    // A window manager may put its own last size on the window after its drag has ended, over the
    // size the end of the drag asked for: a size the window takes after such a drag, while no other
    // goes on, is fitted again. A fitted window asks for nothing more.
    Connections {
        target: root.rootWindow
        function onWidthChanged() { root.refitAfterDrag() }
        function onHeightChanged() { root.refitAfterDrag() }
    }
    function refitAfterDrag() {
        if (windowDragArea.afterSystemDrag && windowDragArea.drag === "" && !windowDragArea.pressed)
            Qt.callLater(applySize)
    }

    Rectangle {
        id: topPanel
        objectName: "topPanel"
        anchors.fill: parent
        color: Colors.background_theme_light

        MouseArea {
            id: windowDragArea
            objectName: "windowDragArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            hoverEnabled: true

            // What the press started: "" nothing, "system" a move or resize the window system carries
            // out, "move" or "resize" one done here because the window system refused it (no window
            // manager to take it).
            property string drag: ""
            property int heldEdges: 0
            property point pressedAt
            property var geometryAt: ({ x: 0, y: 0, width: 0, height: 0 })
            property bool afterSystemDrag: false

            function edgesAt(x, y) {
                const w = root.rootWindow
                if (!w)
                    return 0
                return Sizing.edgesAt(x, y, { width: width, height: height }, w, root.layout, root.edgeBand)
            }
            function finish() {
                if (drag !== "")
                    afterSystemDrag = drag === "system"
                drag = ""
                cursorShape = Qt.ArrowCursor
                root.applySize()
            }

            onPressed: mouse => {
                const w = root.rootWindow
                if (!w)
                    return
                heldEdges = edgesAt(mouse.x, mouse.y)
                // Not the window's own startSystemMove(): it starts from the pointer's place as the
                // window last heard of its position, which can lag behind the window manager's.
                if (root.startSystemDrag(heldEdges)) {
                    drag = "system"
                    return
                }
                drag = heldEdges !== 0 ? "resize" : "move"
                pressedAt = ScreenWindows.pointerPosition()
                geometryAt = { x: w.x, y: w.y, width: w.width, height: w.height }
            }
            onPositionChanged: mouse => {
                const w = root.rootWindow
                if (!w)
                    return
                if (drag === "") {
                    cursorShape = Sizing.cursorFor(edgesAt(mouse.x, mouse.y))
                    return
                }
                // The window manager's own drag: the controller tells when it ends.
                if (drag === "system")
                    return
                const pointer = ScreenWindows.pointerPosition()
                const dx = pointer.x - pressedAt.x, dy = pointer.y - pressedAt.y
                if (drag === "move") {
                    w.setGeometry(geometryAt.x + dx, geometryAt.y + dy, geometryAt.width, geometryAt.height)
                    return
                }
                const next = Sizing.resizedGeometry(geometryAt, dx, dy, heldEdges, w)
                w.setGeometry(next.x, next.y, next.width, next.height)
            }
            onReleased: finish()
            onCanceled: finish()
            // A window resized here by hand may lag the pointer out of it, and the window manager's
            // grab takes the pointer away at the start of its drag: either drag goes on.
            onExited: {
                if (drag === "")
                    finish()
            }
            Connections {
                target: root
                // Also when the release reached the window first: the window manager's own last
                // size comes with the end of its drag, and only a size asked for after it holds.
                function onSystemDragEnded() { windowDragArea.finish() }
            }
        }

        Text {
            id: title
            objectName: "title"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.top: parent.top
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: "Thumbnails"
            textFormat: Text.PlainText
            font: Fonts.text_medium_2
            color: Colors.text_1
        }

        // The row's filler leaves presses to the drag area below it.
        Item {
            anchors.left: title.right
            anchors.right: parent.right
            anchors.top: parent.top
            height: 36

            ThumbnailsPanelActions {
                isAttached: false
            }
        }
    }

    Rectangle {
        id: thumbnailsContainer
        objectName: "thumbnailsContainer"
        anchors.fill: parent
        anchors.topMargin: 36
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.bottomMargin: 6
        color: Colors.background_theme_light
        Behavior on color { ColorAnimation { duration: 100 } }

        Thumbnails {
            id: thumbnailsController
            anchors.fill: parent
            spacing: 6
            scrollbarMargin: false
            thumbnailsLayout: root.layout
            onMinContentSizeChanged: root.applySize()
            onMaxContentHeightChanged: root.applySize()
        }
    }
}
