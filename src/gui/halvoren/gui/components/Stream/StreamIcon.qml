import QtQuick
import gui

// A round badge with an icon, optionally clickable.
Item {
    id: root

    property int size: 20
    property color backgroundColor: Colors.transparent
    property url iconSource: ""
    property int padding: 4
    property bool isButtonAreaEnabled: false
    property bool hovered: hoverHandler.hovered

    signal clicked()

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: root.size / 2
        color: root.backgroundColor
    }

    Image {
        anchors.fill: parent
        anchors.margins: root.padding
        source: root.iconSource
        sourceSize.width: root.size
        sourceSize.height: root.size
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.isButtonAreaEnabled
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked()
    }

    HoverHandler {
        id: hoverHandler
    }
}
