import QtQuick
import gui

// Over the shared area: the blue frame, the drawings made on the share, and the floating bar.
Rectangle {
    color: "transparent"
    border.color: Colors.screenshare_frame
    border.width: 4

    DrawingsCanvas {
        objectName: "screenshareDrawingsCanvas"
        anchors.fill: parent
    }

    ScreenshareControlsView {
        objectName: "screenshareControls"
    }
}
