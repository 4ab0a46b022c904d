import QtQuick
import QtQuick.Layouts
import gui

// The room invites popup's frame: backdrop, movable panel and title bar around its body.
HVBackdrop {
    id: container
    objectName: "roomAccessPopup"
    anchors.fill: parent
    onClose: roomAccessController.RoomAccessPopupDeleted()

    Rectangle {
        id: frame
        width: 468
        height: content.height + 10
        radius: 6
        color: Colors.background_theme_dark
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2

        HVDragHandler {}

        Column {
            id: content
            width: parent.width
            spacing: 15
            RowLayout {
                width: parent.width
                height: 36
                Text {
                    Layout.leftMargin: 10
                    Layout.topMargin: 5
                    Layout.fillWidth: true
                    text: "Room access"
                    font: Fonts.text_medium_1
                    color: Colors.text_1
                }
                HVButtons.IconButton {
                    objectName: "roomAccessClose"
                    Layout.rightMargin: 10
                    Layout.topMargin: 5
                    iconSource: IconSources.filled.close_window
                    iconWidth: 16
                    iconHeight: 16
                    onClicked: roomAccessController.RoomAccessPopupDeleted()
                }
            }
            RoomAccessSettings {
                id: roomAccessController
                x: 15
            }
        }
    }
}
