import QtQuick
import gui

// The lobby screen.
Item {
    objectName: "lobbyView"
    anchors.fill: parent

    LeastScreen {
        name: "Lobby"
    }
}
