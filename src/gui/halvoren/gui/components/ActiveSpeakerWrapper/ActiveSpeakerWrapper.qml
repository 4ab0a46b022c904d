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
    // While the draw panel is open a press over the stage starts a stroke: the title bar keeps away.
    property bool isDrawMode: false
    property string streamAppLogoPath: ""

    // The overlays (menu button, play bar, drawing actions) come at once with the pointer over the stage
    // or an open menu, and go 2 s after both went.
    readonly property bool overlayEnabled: stageHover.hovered || menuLoader.visible || audioMixerLoader.visible
    property bool overlayVisible: false
    readonly property bool ownCamera: !!streamController && streamController.streamType === 0
                                      && streamController.streamDirection === 0
    // A stream whose connection is in trouble (the room's lost): its last picture is not live.
    readonly property bool connectionIssues: !!streamController && streamController.hasConnectionIssues
    readonly property bool menuButtonVisible: overlayVisible && !!streamController && !ownCamera
    // An Apple TV stream's menu opens only for a user who may remove participants.
    readonly property bool menuAvailable: !!streamController
                                          && (streamController.streamType !== 2
                                              || (!!streamController.roomAccess
                                                  && streamController.roomAccess.userCanKickFromRoom))

    signal mousePositionChanged()
    signal fullScreenStreamModeChanged(bool isFullScreen)

    onOverlayEnabledChanged: {
        if (overlayEnabled) {
            overlayHideTimer.stop()
            overlayVisible = true
        } else {
            overlayHideTimer.restart()
        }
    }
    // Another stream on the stage closes the previous one's menu.
    onStreamControllerChanged: {
        menuLoader.visible = false
        audioMixerLoader.visible = false
    }

    Timer {
        id: overlayHideTimer
        interval: 2000
        onTriggered: activeSpeakerParent.overlayVisible = false
    }

    function toggleMenu() {
        menuLoader.visible = !menuLoader.visible && menuAvailable
    }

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

            // A staged stream whose video is off or hidden shows its owner's initials, as its tile does.
            Rectangle {
                objectName: "stageInitials"
                anchors.fill: parent
                color: "#313131"
                visible: !!activeSpeakerWrapper.streamController
                         && !activeSpeakerWrapper.streamController.videoDisplayEnabled

                Rectangle {
                    anchors.centerIn: parent
                    width: Math.min(160, parent.height / 2)
                    height: width
                    radius: width / 2
                    color: "#313131"
                    border.width: 4
                    border.color: Qt.rgba(0.39, 0.39, 0.39, 0.5)

                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        text: activeSpeakerWrapper.streamController ? activeSpeakerWrapper.streamController.userNameInitials : ""
                        textFormat: Text.PlainText
                        font.pixelSize: parent.width * 0.3
                        color: "#C4C4C4"
                        elide: Text.ElideRight
                    }
                }
            }

            HVIcon {
                objectName: "stageConnectionIssues"
                anchors.centerIn: parent
                size: 64
                source: IconSources.filled.warning
                colorize: true
                color: Colors.system_error_3
                visible: activeSpeakerParent.connectionIssues
            }

            StageDrawings {
                id: stageDrawings
                anchors.fill: parent
                roomAccess: activeSpeakerWrapper.streamController ? activeSpeakerWrapper.streamController.roomAccess : null
                overlayVisible: activeSpeakerParent.overlayVisible
                onPointerMoved: activeSpeakerParent.mousePositionChanged()
            }

            HoverHandler {
                id: stageHover
            }

            // The staged stream's name and, for the user's own shared screen or file, its Stop; it gives
            // way to the drawing actions and to strokes.
            StreamTitleBar {
                objectName: "stageTitleBar"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 12
                anchors.rightMargin: 12 + (menuButton.visible ? menuButton.width + 8 : 0)
                streamController: activeSpeakerWrapper.streamController
                showControls: !activeSpeakerParent.isRecordingMode
                showStreamControls: true
                smallLayout: activeSpeakerWrapper.smallLayout
                visible: activeSpeakerParent.overlayVisible && !!activeSpeakerWrapper.streamController
                         && !activeSpeakerParent.isDrawMode && !stageDrawings.actionsShown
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
                         && !activeSpeakerParent.connectionIssues
                onIsFullScreenChanged: activeSpeakerParent.fullScreenStreamModeChanged(isFullScreen)
            }

            Rectangle {
                id: menuButton
                objectName: "stageMenuButton"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                width: 20
                height: 20
                radius: 10
                color: menuButtonHover.hovered ? Colors.background_light_60 : Colors.background_light_80
                visible: activeSpeakerParent.menuButtonVisible && !activeSpeakerParent.isRecordingMode

                Behavior on color {
                    ColorAnimation {
                        duration: 150
                    }
                }

                HVIcon {
                    id: menuIcon
                    anchors.centerIn: parent
                    size: 14
                    source: IconSources.filled.arrow
                    colorize: true
                    color: Colors.text_2
                }

                HoverHandler {
                    id: menuButtonHover
                }

                MouseArea {
                    objectName: "stageMenuButtonArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: activeSpeakerParent.toggleMenu()
                }
            }

            // A camera taking the stage leaves full screen.
            onIsContentStreamChanged: {
                if (!isContentStream && playBar.isFullScreen)
                    playBar.isFullScreen = false
            }
        }
    }

    // The staged stream's menu in a window of its own, anchored to the button's icon as on a tile.
    HVLoader {
        id: menuLoader
        objectName: "stageMenuLoader"
        contentComponent: HVTooltipWindow {
            id: menuWindow
            objectName: "stageMenuWindow"
            anchorItem: menuIcon
            anchorOffset: Qt.point(-menuWindow.width, 20)
            visible: true

            StreamMenu {
                objectName: "stageStreamMenu"
                streamMenuController: activeSpeakerParent.streamController
                onClosed: menuLoader.visible = false
                onShowAudioMixer: audioMixerLoader.visible = true
                onShowRemoveFromRoomPopup: removeParticipantModal.open()
            }
        }
    }

    HVLoader {
        id: audioMixerLoader
        objectName: "stageAudioMixerLoader"
        contentComponent: HVTooltipWindow {
            id: mixerWindow
            anchorItem: menuIcon
            anchorOffset: Qt.point(-mixerWindow.width, 20)
            visible: true

            contentWidth: mixer.width
            contentHeight: mixer.implicitHeight

            StreamLocalAudioMixer {
                id: mixer
                streamControllerItem: activeSpeakerParent.streamController
                onClosed: audioMixerLoader.visible = false
            }
        }
    }

    RemoveParticipantModal {
        id: removeParticipantModal
        objectName: "stageRemoveParticipantModal"
        parent: activeSpeakerParent.streamController && activeSpeakerParent.streamController.parentWindow
                ? activeSpeakerParent.streamController.parentWindow : activeSpeakerParent
        streamMenuController: activeSpeakerParent.streamController
    }
}
