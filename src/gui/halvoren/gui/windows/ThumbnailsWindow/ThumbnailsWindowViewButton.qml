import QtQuick
import QtQuick.Controls
import gui

// A small icon button with a tool tip while hovered.
Control {
    id: button
    property string toolTip: ""
    property url iconSource
    property url iconSourceSelected: iconSource
    property bool selected: false
    signal clicked()
    signal pressed()

    implicitWidth: 18
    implicitHeight: 18
    opacity: 1

    background: Rectangle { color: "transparent" }

    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: button.selected || mouse.containsMouse ? button.iconSourceSelected : button.iconSource
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: button.pressed()
        onClicked: button.clicked()
    }

    ToolTip {
        id: tip
        visible: mouse.containsMouse && button.toolTip !== ""
        topPadding: 2
        bottomPadding: 5
        contentItem: HVLabel {
            text: button.toolTip
            color: "white"
            font.pixelSize: 12
        }
        background: Rectangle {
            radius: 3
            border.width: 0
            color: Qt.rgba(0.2, 0.2, 0.2, 0.8)
        }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    }
}
