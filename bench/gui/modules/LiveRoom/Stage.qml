import QtQuick
import gui

// The live room's stage area at full window size: the stage and the card of tiles over it, or the grid.
Rectangle {
    anchors.fill: parent
    color: "#0f0f0f"

    MainViewerLayoutController {
        id: layout
        objectName: "mainViewerLayoutController"
    }

    MainViewerLayoutView {
        objectName: "mainViewerLayoutView"
        anchors.fill: parent
        anchors.margins: 8
        layoutController: layout
    }
}
