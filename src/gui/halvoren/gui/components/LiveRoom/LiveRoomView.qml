import QtQuick
import gui

// The live room screen: the room's streams as a grid of tiles.
Rectangle {
    objectName: "liveRoomView"
    anchors.fill: parent
    color: Colors.background_dark_100

    ThumbnailsController {
        objectName: "thumbnailsController"
        anchors.fill: parent
        anchors.margins: 8
    }
}
