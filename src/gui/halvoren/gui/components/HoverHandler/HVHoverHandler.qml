import QtQuick
import gui

// Hover state and cursor of the parent's area. Views that forward pointer events by object name reach
// it as "hoverHandlerController"; elsewhere the inner handler sets the cursor.
HoverHandlerController {
    id: root
    objectName: "hoverHandlerController"
    anchors.fill: parent

    HoverHandler {
        enabled: root.enabled
        cursorShape: root.cursorShape
    }
}
