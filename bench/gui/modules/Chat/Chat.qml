import QtQuick
import gui

// The chat panel where the live room puts it, open, with nothing else of the room around it.
Rectangle {
    color: "black"

    ChatSidePanel {
        objectName: "chatPanel"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 70
        anchors.bottomMargin: 90
        anchors.rightMargin: 15
        visible: opened
    }
}
