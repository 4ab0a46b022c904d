import QtQuick

// The window behind the views: the live room's dark background.
Rectangle {
    anchors.fill: parent
    color: "#0f0f0f"
}
