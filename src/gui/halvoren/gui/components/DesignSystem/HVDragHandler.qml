import QtQuick

// Makes `target` movable by dragging and keeps presses, clicks and hover on it from reaching what
// lies beneath. The target must be placed by x and y, not anchors.
Item {
    id: root

    property var target: parent

    anchors.fill: parent

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        drag.target: root.target
        drag.axis: Drag.XAndYAxis
        drag.threshold: 0
    }
}
