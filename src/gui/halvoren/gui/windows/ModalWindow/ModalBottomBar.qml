import QtQuick
import QtQuick.Layouts
import gui

// A cancel and save bar for the bottom of a modal frame; no window places it.
RowLayout {
    id: bottomBar

    property var windowController

    height: 40
    spacing: 17
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.leftMargin: 9
    anchors.rightMargin: 9

    Item {
        Layout.fillWidth: true
    }

    HVButtons.TextButton {
        id: denyButton
        buttonText: "CANCEL"
        verticalPadding: 5
        horizontalPadding: 10
        textColor: Colors.text_1
        background: Rectangle {
            color: Colors.background_light_10
            radius: 4
        }
        onClicked: {}
    }

    HVButtons.TextButton {
        id: admitButton
        buttonText: "SAVE"
        verticalPadding: 5
        horizontalPadding: 10
        background: Rectangle {
            color: Colors.background_light_100
            radius: 4
        }
        onClicked: {}
    }
}
