import QtQuick

// Root of the main window's scene. Over items that set no cursor of their own the arrow comes back.
Item {
    width: 800
    height: 600
    anchors.fill: parent
    visible: true

    HoverHandler {
        enabled: true
        acceptedDevices: PointerDevice.AllDevices
        cursorShape: Qt.ArrowCursor
    }
}
