import QtQuick
import gui

// The screen of a stream-only room: black, the room's name over a strip of the room's streams, and
// the stream on the stage below filling the rest; the way out at the bottom right.
LiveRoomViewController {
    id: liveRoom
    objectName: "streamOnlyView"
    anchors.fill: parent

    Rectangle {
        id: background
        anchors.fill: parent
        color: "#000"
    }

    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            id: topMenu
            objectName: "topMenuBar"
            width: parent.width
            height: 40

            Text {
                objectName: "roomName"
                anchors.centerIn: parent
                text: liveRoom.liveRoom ? liveRoom.liveRoom.roomName : ""
                textFormat: Text.PlainText
                font: Fonts.text_medium_2
                color: Colors.text_1
            }
        }

        Thumbnails {
            id: thumbnails
            width: parent.width
            height: tileCount > 0 ? 160 : 0
            spacing: 6
        }

        ActiveSpeakerWrapper {
            id: stage
            objectName: "stage"
            width: parent.width
            height: parent.height - topMenu.height - thumbnails.height

            // The stream-only bar's least form: the tool bar's controller and the way out.
            HVToolBar {
                id: buttonBar
                objectName: "buttonBar"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
            }

            HVButtons.TextButton {
                objectName: "leaveButton"
                anchors.verticalCenter: buttonBar.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 21
                buttonText: "LEAVE"
                verticalPadding: 5
                horizontalPadding: 10
                textColor: Colors.text_1
                background: Rectangle {
                    color: Colors.toast_error
                    radius: 4
                }
                onClicked: liveRoom.leave()
            }
        }
    }

    Item {
        objectName: "recordingWarningPopup"
        function open() { visible = true }
        function close() { visible = false }
        visible: false
    }

    // Runs once the document is made; the controller runs it again when a screen made ahead is shown.
    EnterTransition {
        id: enterTransition
    }

    Component.onCompleted: enterTransition.timer.running = true
}
