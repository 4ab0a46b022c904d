import QtQuick
import gui

// The screen of a stream-only room: black, the top menu bar over a strip of the room's streams, and
// the stream on the stage below filling the rest, with the bar of stream sources and the way out
// along its bottom while the pointer moves.
LiveRoomViewController {
    id: liveRoom
    objectName: "streamOnlyView"
    anchors.fill: parent

    Rectangle {
        id: background
        anchors.fill: parent
        color: Colors.stream_only_background
    }

    Column {
        anchors.fill: parent
        spacing: 0

        TopMenuBar {
            id: topMenu
            z: 2
        }

        Thumbnails {
            id: thumbnails
            width: parent.width
            height: tileCount > 0 ? 160 : 0
            spacing: 6
            backgroundColor: Colors.stream_only_background
        }

        ActiveSpeakerWrapper {
            id: stage
            objectName: "stage"
            width: parent.width
            height: parent.height - topMenu.height - thumbnails.height

            // Any movement over the stage brings the bar back for a while.
            HoverHandler {
                onPointChanged: buttonBar.resetHideTimer()
            }

            // The own stream's chips (its name and the stop chip) come and go with the button bar, in
            // rooms where one may stream beside the camera.
            StreamTitleBar {
                id: streamTitleBar
                // Not the tiles' "streamTitleBar": the strip holds those.
                objectName: "stageTitleBar"
                streamController: stage.streamController
                showStreamControls: true
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 12
                z: 1
                visible: !buttonBar.isHidden && !!stage.streamController && !!stage.streamController.roomAccess
                         && stage.streamController.roomAccess.isParallelStreamsEnabled === true
                         && stage.streamController.isStreamOwned === true
            }

            ButtonBarStreamOnly {
                id: buttonBar
                objectName: "buttonBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 100
            }
        }
    }

    // Decides what the stage shows; the screen hands it the room.
    MainViewerLayoutController {
        objectName: "mainViewerLayoutController"
    }

    RecordingWarningPopup {
        modalContainer: liveRoom
    }

    // Runs once the document is made; the controller runs it again when a screen made ahead is shown.
    EnterTransition {
        id: enterTransition
    }

    Component.onCompleted: enterTransition.timer.running = true
}
