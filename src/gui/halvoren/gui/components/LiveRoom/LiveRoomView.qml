import QtQuick
import gui

// The live room screen: the room's name, its streams as a grid of tiles, and the way out.
LiveRoomViewController {
    id: controller
    objectName: "liveRoomView"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Colors.background_dark_100
    }

    Text {
        id: title
        objectName: "roomName"
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        text: controller.liveRoom ? controller.liveRoom.roomName : ""
        textFormat: Text.PlainText
        font: Fonts.text_medium_2
        color: Colors.text_1
    }

    // The room's streams, a tile per stream item; bound to the room by the controller.
    ThumbnailsController {
        objectName: "thumbnailsController"
        anchors.top: title.bottom
        anchors.bottom: leaveButton.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
    }

    HVButtons.TextButton {
        id: leaveButton
        objectName: "leaveButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        buttonText: "LEAVE"
        verticalPadding: 5
        horizontalPadding: 10
        textColor: Colors.text_1
        background: Rectangle {
            color: Colors.toast_error
            radius: 4
        }
        onClicked: controller.leave()
    }
}
