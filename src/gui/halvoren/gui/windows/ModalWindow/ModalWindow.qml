import QtQuick
import gui

// The frame of every modal window: a rounded dark panel, an optional title bar, the window's content
// in "backgroundContent", and the pointer handling that moves and resizes the frameless window.
ModalWindowContainer {
    id: controller

    property bool wasDragged: false
    property color backgroundColor: Colors.text_2

    anchors.fill: parent

    // Closed by Escape, also from the window it was opened over while it has not been made active.
    Component.onCompleted: EscapeKey.opened(controller, controller, true)
    Component.onDestruction: EscapeKey.closed(controller)

    Rectangle {
        id: background
        objectName: "background"
        anchors.fill: parent
        color: controller.backgroundColor
        radius: 8
        border.width: Qt.platform.os === "osx" ? 0 : 1
        border.color: Colors.background_theme_dark_stroke

        MouseArea {
            id: windowDragArea
            objectName: "windowDragArea"

            readonly property int scaleAreaSize: 12
            readonly property var rootWindow: controller.rootWindow
            readonly property bool canVertical: (rootWindow && rootWindow.minimumHeight ? rootWindow.minimumHeight : 0)
                < (rootWindow && rootWindow.maximumHeight ? rootWindow.maximumHeight : 0)
            readonly property bool canHorizontal: (rootWindow && rootWindow.minimumWidth ? rootWindow.minimumWidth : 0)
                < (rootWindow && rootWindow.maximumWidth ? rootWindow.maximumWidth : 0)
            property bool resizing: false

            anchors.fill: parent
            hoverEnabled: true
            enabled: controller.dragEnabled
            acceptedButtons: Qt.LeftButton

            // The edges under a point, as Qt.Edges flags (0: none).
            function edgesAt(x, y) {
                let edges = 0
                if (canVertical && y <= scaleAreaSize)
                    edges |= Qt.TopEdge
                if (canVertical && y >= height - scaleAreaSize)
                    edges |= Qt.BottomEdge
                if (canHorizontal && x <= scaleAreaSize)
                    edges |= Qt.LeftEdge
                if (canHorizontal && x >= width - scaleAreaSize)
                    edges |= Qt.RightEdge
                return edges
            }

            function cursorFor(edges) {
                if (!controller.resizeEnabled || edges === 0)
                    return Qt.ArrowCursor
                const top = edges & Qt.TopEdge, bottom = edges & Qt.BottomEdge
                const left = edges & Qt.LeftEdge, right = edges & Qt.RightEdge
                if ((top && left) || (bottom && right))
                    return Qt.SizeFDiagCursor
                if ((bottom && left) || (top && right))
                    return Qt.SizeBDiagCursor
                if (top || bottom)
                    return Qt.SizeVerCursor
                return Qt.SizeHorCursor
            }

            onPressed: function(mouse) {
                if (Qt.platform.os !== "osx")
                    return
                controller.wasDragged = true
                if (edgesAt(mouse.x, mouse.y) === 0 && rootWindow)
                    rootWindow.startSystemMove()
            }

            onPositionChanged: function(mouse) {
                if (Qt.platform.os === "osx")
                    return
                const edges = edgesAt(mouse.x, mouse.y)
                cursorShape = cursorFor(edges)
                if (!(mouse.buttons & Qt.LeftButton) || resizing)
                    return
                controller.wasDragged = true
                if (edges !== 0) {
                    if (controller.resizeEnabled) {
                        resizing = true
                        if (rootWindow)
                            rootWindow.startSystemResize(edges)
                    }
                } else {
                    resizing = true
                    if (rootWindow)
                        rootWindow.startSystemMove()
                }
            }

            // Some platforms deliver a position change with the release; it must not start again.
            onReleased: resizing = false
        }

        ModalTitleBar {
            id: titleBar
            objectName: "titleBar"
            windowController: controller
            visible: controller.titleBarEnabled
        }

        Item {
            id: backgroundContent
            objectName: "backgroundContent"

            property int backgroundMargin: controller.addBorders ? 9 : 0

            anchors.fill: parent
            anchors.leftMargin: backgroundMargin
            anchors.rightMargin: backgroundMargin
            anchors.bottomMargin: backgroundMargin
            anchors.topMargin: titleBar.visible ? titleBar.height + backgroundMargin : backgroundMargin
        }
    }
}
