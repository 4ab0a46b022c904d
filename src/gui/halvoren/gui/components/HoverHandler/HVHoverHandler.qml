import QtQuick
import gui

// Hover state and cursor of the parent's area. Views that forward pointer events by object name reach
// it as "hoverHandlerController"; elsewhere the inner handler sets the cursor.
HoverHandlerController {
    id: root
    objectName: "hoverHandlerController"
    anchors.fill: parent

    HoverHandler {
        objectName: "cursorHoverHandler"
        enabled: root.enabled
        // The window takes a handler's shape even while the handler is disabled: a disabled area shows
        // the plain arrow.
        cursorShape: root.enabled ? root.cursorShape : Qt.ArrowCursor
    }
}
