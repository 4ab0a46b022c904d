import QtQuick
import QtQuick.Controls.Basic
import gui

// A text-only button that underlines on hover.
Control {
    id: root

    property string text: ""
    property color textColor: "white"

    signal clicked(bool checked)

    hoverEnabled: true
    implicitHeight: label.implicitHeight
    implicitWidth: label.implicitWidth

    contentItem: HVLabel {
        id: label
        text: root.text
        font.pixelSize: 12
        font.underline: root.hovered
        color: root.textColor
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked(false)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
