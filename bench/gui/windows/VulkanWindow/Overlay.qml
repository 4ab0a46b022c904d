import QtQuick

// A typical overlay over video: a title bar with text, a row of buttons, a badge; transparent elsewhere.
// `angle` turns the badge (the benchmark changes it every frame for the changing scene).
Item {
    id: root
    anchors.fill: parent
    property real angle: 0
    Rectangle {
        width: root.width; height: 56; color: "#cc0f0f0f"
        Text { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "Room · Camera 1"; color: "white"; font.pixelSize: 20 }
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter; anchors.bottom: parent.bottom; anchors.bottomMargin: 24
        spacing: 12
        Repeater {
            model: 6
            Rectangle { width: 48; height: 48; radius: 24; color: "#b3262626"; border.color: "#40ffffff" }
        }
    }
    Rectangle {
        x: root.width - 120; y: 80; width: 80; height: 28; radius: 6; color: "#e0d92d20"; rotation: root.angle
        Text { anchors.centerIn: parent; text: "LIVE"; color: "white"; font.pixelSize: 14; font.bold: true }
    }
}
