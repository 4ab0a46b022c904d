import QtQuick
import QtQuick.Controls
import gui

// A text button of the screen-share bar.
Control {
    id: button
    property color backgroundColor: "transparent"
    property color borderColor: "transparent"
    property color textColor: "black"
    property string text: ""
    signal clicked()

    hoverEnabled: true
    implicitWidth: label.width + 16
    implicitHeight: 32

    Rectangle {
        anchors.fill: parent
        color: button.backgroundColor
        border.color: button.borderColor
        border.width: 2
    }
    HVLabel {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.textColor
        font.pixelSize: 16
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
