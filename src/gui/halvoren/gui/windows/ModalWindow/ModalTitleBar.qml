import QtQuick
import QtQuick.Layouts
import gui

// The modal frame's title bar: the window's name and its close button.
RowLayout {
    id: titleBar

    property var windowController

    height: 36
    spacing: 0
    anchors.top: parent.top
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.leftMargin: 9
    anchors.rightMargin: 9
    anchors.topMargin: 0
    anchors.bottomMargin: 0

    Text {
        objectName: "modalName"
        text: titleBar.windowController ? titleBar.windowController.modalName : ""
        textFormat: Text.PlainText
        font: Fonts.text_medium_2
        color: Colors.text_1
        Layout.leftMargin: 10
        Layout.rightMargin: 10
    }

    Item {
        Layout.fillWidth: true
    }

    HVButtons.IconButton {
        objectName: "closeButton"
        iconSource: IconSources.filled.close_window
        iconWidth: 24
        iconHeight: 24
        onClicked: titleBar.windowController.close()
    }
}
