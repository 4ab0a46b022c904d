import QtQuick
import gui
import "qrc:/halvoren/gui/windows/ThumbnailsWindow/ThumbnailsWindowSizing.js" as Sizing

// The detached thumbnails: a bar to drag the window by over the room's tiles. The window's limits and
// size follow the layout, the number of tiles and the screen.
ThumbnailsViewController {
    id: root
    objectName: "thumbnailsView"
    anchors.fill: parent

    // The smallest thumbnail, 16:9.
    readonly property int thumbnailWidth: 192
    readonly property int thumbnailHeight: 108
    readonly property int layout: rootWindow ? rootWindow.layout : Sizing.Grid

    function contentSize() {
        const count = Math.max(1, thumbnails.tileCount)
        const gap = thumbnails.spacing
        if (layout === Sizing.Horizontal)
            return { width: count * thumbnailWidth + (count - 1) * gap, height: thumbnailHeight }
        if (layout === Sizing.Vertical)
            return { width: thumbnailWidth, height: count * thumbnailHeight + (count - 1) * gap }
        return { width: thumbnailWidth, height: thumbnailHeight }
    }

    function applySize() {
        if (!rootWindow)
            return
        const screen = availableScreenGeometry
        const window = { x: rootWindow.x, y: rootWindow.y, width: rootWindow.width, height: rootWindow.height }
        const next = Sizing.nextGeometry(window, { x: screen.x, y: screen.y, width: screen.width, height: screen.height },
                                         contentSize(), 3 * thumbnailHeight + 2 * thumbnails.spacing, layout)
        rootWindow.minimumWidth = next.minimumWidth
        rootWindow.minimumHeight = next.minimumHeight
        rootWindow.maximumWidth = next.maximumWidth
        rootWindow.maximumHeight = next.maximumHeight
        rootWindow.width = next.width
        rootWindow.height = next.height
        rootWindow.x = next.x
        rootWindow.y = next.y
    }

    onRootWindowChanged: applySize()
    onUpdateWindowSize: applySize()

    Rectangle {
        anchors.fill: parent
        color: Colors.background_dark_100
        border.color: Colors.background_theme_light_stroke
    }

    // 30 above and 12 below the tiles, 6 at each side: the margins the sizing counts.
    Item {
        id: dragBar
        objectName: "dragBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 30

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "Thumbnails"
            textFormat: Text.PlainText
            font: Fonts.text_medium_2
            color: Colors.text_1
        }
        MouseArea {
            anchors.fill: parent
            onPressed: if (root.rootWindow) root.rootWindow.startSystemMove()
        }
    }

    ThumbnailsController {
        id: thumbnails
        objectName: "thumbnailsController"
        anchors.top: dragBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.bottomMargin: 12
        onTileCountChanged: root.applySize()
    }
}
