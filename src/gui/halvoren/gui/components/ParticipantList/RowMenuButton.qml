import QtQuick
import gui

// The round arrow button that opens a row's menu.
Rectangle {
    id: button

    readonly property bool hovered: area.containsMouse
    signal clicked()

    implicitWidth: 20
    implicitHeight: 20
    radius: 10
    color: Colors.background_light_80
    Behavior on color {
        ColorAnimation { duration: 150 }
    }

    Image {
        anchors.centerIn: parent
        width: 14
        height: 14
        source: IconSources.filled.arrow
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
