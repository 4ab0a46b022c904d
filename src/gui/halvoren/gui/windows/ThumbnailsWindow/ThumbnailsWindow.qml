import QtQuick
import gui
import "qrc:/halvoren/gui/windows/ThumbnailsWindow/ThumbnailsWindowSizing.js" as Sizing

// The detached thumbnails: a bar to drag the window by, with the thumbnails' own actions, over the
// room's tiles. The window's limits and size follow the tiles' smallest arrangement and the screen.
ThumbnailsViewController {
    id: root
    objectName: "thumbnailsView"
    anchors.fill: parent

    readonly property int layout: rootWindow ? rootWindow.layout : Sizing.Grid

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
            id: title
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "Thumbnails"
            textFormat: Text.PlainText
            font: Fonts.text_medium_2
            color: Colors.text_1
        }
        // The window follows the pointer while the bar is held: moved here rather than by the window
        // manager, which may not take a move asked for from a scene drawn offscreen.
        MouseArea {
            objectName: "dragArea"
            anchors.fill: parent
            property point pressedAt
            property point windowAt
            onPressed: {
                if (!root.rootWindow)
                    return
                pressedAt = ScreenWindows.pointerPosition()
                windowAt = Qt.point(root.rootWindow.x, root.rootWindow.y)
            }
            onPositionChanged: {
                if (!pressed || !root.rootWindow)
                    return
                const pointer = ScreenWindows.pointerPosition()
                root.rootWindow.x = windowAt.x + pointer.x - pressedAt.x
                root.rootWindow.y = windowAt.y + pointer.y - pressedAt.y
            }
        }

        Item {
            anchors.left: title.right
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.height

            ThumbnailsPanelActions {
                height: 30
                isAttached: false
            }
        }
    }

    Thumbnails {
        id: thumbnailsController
        anchors.top: dragBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.bottomMargin: 12
        spacing: 6
        scrollbarMargin: false
        thumbnailsLayout: root.layout
        onMinContentSizeChanged: root.applySize()
        onMaxContentHeightChanged: root.applySize()
    }
}
