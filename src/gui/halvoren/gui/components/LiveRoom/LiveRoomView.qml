import QtQuick
import gui

// The live room screen.
Item {
    objectName: "liveRoomView"
    anchors.fill: parent

    LeastScreen {
        name: "Live room"
    }
}
