import QtQuick
import gui

// The stage: one stream large, in a frame of its video's aspect ratio centred in the area, with the
// drawings over it and its play bar. The video is drawn by the staged tile's view into the inner
// controller's rectangle, which the live room screen makes that view's extra render target.
Item {
    id: activeSpeakerParent
    objectName: "activeSpeakerParent"
    clip: true

    readonly property var streamController: activeSpeakerWrapper.streamController
    readonly property alias controller: activeSpeakerWrapper
    property bool isRecordingMode: false
    property string streamAppLogoPath: ""

    signal mousePositionChanged()
    signal fullScreenStreamModeChanged(bool isFullScreen)

    Rectangle {
        id: background
        objectName: "stageFrame"
        anchors.centerIn: parent
        // Read again whenever the staged video's shape or kind changes.
        readonly property size frame: {
            activeSpeakerWrapper.aspectRatio
            activeSpeakerWrapper.isContentStream
            return activeSpeakerWrapper.frameSize(activeSpeakerParent.width, activeSpeakerParent.height,
                                                  activeSpeakerWrapper.margin, activeSpeakerWrapper.isFullScreen)
        }
        width: frame.width
        height: frame.height
        radius: activeSpeakerWrapper.isFullScreen ? 0 : 3
        color: Colors.background_theme_light

        ActiveSpeakerWrapperController {
            id: activeSpeakerWrapper
            objectName: "activeSpeakerWrapper"
            readonly property bool isFullScreen: playBar.isFullScreen
            readonly property real margin: isFullScreen ? 0 : 6
            readonly property bool smallLayout: width < 500
            anchors.fill: parent
            anchors.margins: margin

            VideoFrameRenderer {
                objectName: "stageVideo"
                visible: activeSpeakerWrapper.streamController !== null
            }

            StageDrawings {
                anchors.fill: parent
                roomAccess: activeSpeakerWrapper.streamController ? activeSpeakerWrapper.streamController.roomAccess : null
                overlayVisible: stageHover.hovered
                onPointerMoved: activeSpeakerParent.mousePositionChanged()
            }

            HoverHandler {
                id: stageHover
            }

            PlayBar {
                id: playBar
                objectName: "playBarController"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 30
                anchors.horizontalCenter: parent.horizontalCenter
                streamController: activeSpeakerWrapper.streamController
                isSmall: activeSpeakerWrapper.smallLayout
                isRecording: activeSpeakerParent.isRecordingMode
                hoverEnabled: true
                visible: activeSpeakerWrapper.isContentStream && (stageHover.hovered || isFullScreen)
                onIsFullScreenChanged: activeSpeakerParent.fullScreenStreamModeChanged(isFullScreen)
            }

            // A camera taking the stage leaves full screen.
            onIsContentStreamChanged: {
                if (!isContentStream && playBar.isFullScreen)
                    playBar.isFullScreen = false
            }
        }
    }
}
