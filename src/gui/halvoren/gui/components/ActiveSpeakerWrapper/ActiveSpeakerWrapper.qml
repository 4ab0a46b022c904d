import QtQuick
import gui

// The stage: one stream large, in a frame of its video's aspect ratio centred in the area, with its
// overlays (title bar, menu, drawings, watermarks, activity icons) and its play bar over it. The video
// is drawn by the staged tile's view into the inner controller's rectangle, which the live room screen
// makes that view's extra render target.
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

    // The overlays come at once with the pointer over the stage, the title bar's panel or an open menu
    // (its window lies outside the stage), and go 2 s after all went.
    readonly property bool overlayEnabled: hoverHandler.hovered || streamTitleBar.panelVisible
                                           || menuLoader.visible || audioMixerLoader.visible
    property bool overlayVisible: false
    readonly property bool ownCamera: !!streamController && streamController.streamType === Stream.StreamType.Participant
                                      && streamController.streamDirection === Stream.StreamDirection.Outgoing
    // A stream whose connection is in trouble (the room's lost): its last picture is not live.
    readonly property bool connectionIssues: !!streamController && streamController.hasConnectionIssues
    readonly property bool menuButtonVisible: overlayVisible && !!streamController && !ownCamera
    // An Apple TV stream's menu opens only for a user who may remove participants.
    readonly property bool menuAvailable: !!streamController
                                          && (streamController.streamType !== Stream.StreamType.AppleTV
                                              || (!!streamController.roomAccess
                                                  && streamController.roomAccess.userCanKickFromRoom))
    // The play-bar row keeps to the left where the middle of the bottom is taken or too narrow.
    readonly property bool smallSideMargin: remoteAppInput.canControl || remoteAppInput.hasRemoteControllers
                                            || isRecordingMode || activeSpeakerWrapper.smallLayout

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
                id: videoFrame
                objectName: "stageVideo"
                visible: activeSpeakerWrapper.streamController !== null
            }

            // Shared playback that waits for data.
            HVLoadingWheel {
                objectName: "stageLoadingWheel"
                equidistant: true
                visible: activeSpeakerWrapper.isContentStream && playBar.isBuffering
            }

            // A staged stream whose video is off or hidden shows its owner's initials, as its tile does.
            Rectangle {
                objectName: "stageInitials"
                anchors.fill: parent
                color: Colors.stream_initials_background
                visible: !!activeSpeakerWrapper.streamController
                         && !activeSpeakerWrapper.streamController.videoDisplayEnabled

                Rectangle {
                    anchors.centerIn: parent
                    width: Math.min(160, parent.height / 2)
                    height: width
                    radius: width / 2
                    color: Colors.stream_initials_background
                    border.width: 4
                    border.color: Colors.stream_initials_stroke

                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        text: activeSpeakerWrapper.streamController ? activeSpeakerWrapper.streamController.userNameInitials : ""
                        textFormat: Text.PlainText
                        font.pixelSize: parent.width * 0.3
                        color: Colors.stream_initials_text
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

            StreamDebugOverlay {
                objectName: "stageDebugOverlay"
                anchors.fill: parent
                streamController: activeSpeakerWrapper.streamController
            }

            // The stage's hover, and in full screen the pointer's moves that bring the play bar back.
            HoverHandler {
                id: hoverHandler
                property point lastPosition: Qt.point(-1, -1)
                onPointChanged: {
                    const position = point.position
                    if (!hovered || (position.x === lastPosition.x && position.y === lastPosition.y))
                        return
                    lastPosition = position
                    if (activeSpeakerWrapper.isFullScreen && activeSpeakerWrapper.isContentStream) {
                        playBarContainer.inactiveMouse = false
                        playBarTimer.restart()
                    }
                }
            }

            // The pointer area, the canvas and its undo, redo and delete-all bar.
            StageDrawings {
                id: stageDrawings
                anchors.fill: parent
                roomAccess: activeSpeakerWrapper.streamController ? activeSpeakerWrapper.streamController.roomAccess : null
                overlayVisible: activeSpeakerParent.overlayVisible
                onPointerMoved: activeSpeakerParent.mousePositionChanged()
            }

            // Only over a remote application: elsewhere the pointer belongs to the drawings. Without
            // control its presses fall through to them; its moves go nowhere.
            RemoteAppInput {
                id: remoteAppInput
                objectName: "stageRemoteAppInput"
                anchors.fill: parent
                visible: !!activeSpeakerWrapper.streamController && activeSpeakerWrapper.streamController.isRemoteApp
                streamController: activeSpeakerWrapper.streamController
                mousePositionChangePassthrough: function(mouse) {}
            }

            // The logo of the asset library's application behind the staged stream.
            Image {
                objectName: "stageAppLogo"
                x: 14
                y: 12
                width: 24
                height: 24
                fillMode: Image.PreserveAspectFit
                source: activeSpeakerParent.streamAppLogoPath
                visible: !!activeSpeakerWrapper.streamController
                         && activeSpeakerWrapper.streamController.streamType === Stream.StreamType.DAM
                         && streamTitleBar.visible
            }

            // The staged stream's name and, for the user's own shared screen or file, its Stop; it gives
            // way to the drawing actions and to strokes.
            StreamTitleBar {
                id: streamTitleBar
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

            WatermarkOverlay {
                objectName: "watermarkOverlayController"
                anchors.fill: parent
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

            StreamActivityIcons {
                id: stageActivityIcons
                objectName: "stageActivityIcons"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                height: 20
                streamController: activeSpeakerWrapper.streamController
                overlayVisible: activeSpeakerParent.overlayVisible
            }

            // The play bar, with the user's own device switches beside it in full screen, where the tool
            // bar is gone. In full screen it fades 1.5 s after the pointer stopped, unless held.
            Row {
                id: playBarContainer
                objectName: "playBarContainer"
                property bool inactiveMouse: true
                readonly property bool deviceActionsHovered: deviceActions.item !== null
                                                             && (deviceActions.item.hovered || deviceActions.item.isPopupVisible)
                anchors.bottom: parent.bottom
                // 30 above the frame's bottom edge, which lies the margin below this item's.
                anchors.bottomMargin: 30 - activeSpeakerWrapper.margin
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.horizontalCenterOffset: !activeSpeakerWrapper.isFullScreen && activeSpeakerParent.smallSideMargin
                                                ? -activeSpeakerWrapper.width / 2 + width / 2 + 12 : 0
                spacing: activeSpeakerWrapper.isFullScreen ? 30 : 0

                Behavior on anchors.horizontalCenterOffset {
                    NumberAnimation {
                        duration: 200
                    }
                }
                Behavior on opacity {
                    NumberAnimation {
                        duration: 250
                    }
                }
                onInactiveMouseChanged: opacity = activeSpeakerWrapper.isFullScreen && inactiveMouse ? 0 : 1

                Loader {
                    id: deviceActions
                    objectName: "stageDeviceActions"
                    anchors.verticalCenter: parent.verticalCenter
                    active: activeSpeakerWrapper.isFullScreen && !!activeSpeakerWrapper.mainDeviceStateController
                            && !activeSpeakerWrapper.mainDeviceStateController.isViewOnlyMode
                    visible: active
                    sourceComponent: HVToolbarMainDeviceActions {
                        readonly property bool hovered: deviceActionsHover.hovered
                        controller: activeSpeakerWrapper.mainDeviceStateController
                        showDropdownMenus: false

                        HoverHandler {
                            id: deviceActionsHover
                        }
                    }
                }

                PlayBar {
                    id: playBar
                    objectName: "playBarController"
                    anchors.verticalCenter: parent.verticalCenter
                    // The screen's root, where its questions are centred; none outside a room screen.
                    parentWindow: typeof liveRoom !== "undefined" ? liveRoom : null
                    hoverEnabled: true
                    showControls: !activeSpeakerParent.isRecordingMode
                    streamController: activeSpeakerWrapper.streamController
                    isDrawing: stageDrawings.actionsShown
                    isSmall: activeSpeakerWrapper.smallLayout
                    isRecording: activeSpeakerParent.isRecordingMode
                    // Never under a faded row: a hidden bar would still take the clicks meant for strokes.
                    visible: activeSpeakerParent.overlayVisible && playBarContainer.opacity > 0
                             && !activeSpeakerParent.connectionIssues
                    onIsFullScreenChanged: activeSpeakerParent.fullScreenStreamModeChanged(isFullScreen)
                }
            }

            Timer {
                id: playBarTimer
                interval: 1500
                onTriggered: {
                    if (activeSpeakerWrapper.isFullScreen && activeSpeakerWrapper.isContentStream && !playBar.hovered
                            && !playBarContainer.deviceActionsHovered)
                        playBarContainer.inactiveMouse = true
                }
            }

            // A content stream shows the play-bar row, any other hides it; a camera taking the stage
            // leaves full screen.
            states: [
                State {
                    when: activeSpeakerWrapper.isContentStream
                    PropertyChanges { target: background; color: Colors.background_theme_light }
                    PropertyChanges { target: playBarContainer; opacity: 1 }
                },
                State {
                    when: !activeSpeakerWrapper.isContentStream
                    PropertyChanges { target: background; color: Colors.background_theme_light }
                    PropertyChanges { target: playBarContainer; opacity: 0 }
                }
            ]
            transitions: Transition {
                ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
                NumberAnimation { property: "opacity"; duration: 100; easing.type: Easing.InOutQuad }
            }
            onIsContentStreamChanged: {
                if (!isContentStream && playBar.isFullScreen)
                    playBar.isFullScreen = false
            }
            // Full screen begins as a wake-up (the bar shows, then fades); back from it the bar stays.
            onIsFullScreenChanged: {
                if (isFullScreen) {
                    playBarContainer.inactiveMouse = false
                    playBarTimer.restart()
                } else if (isContentStream) {
                    playBarTimer.stop()
                    playBarContainer.opacity = 1
                }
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
            anchorOffset: Qt.point(-menuWindow.windowWidth, 20)
            visible: true

            StreamMenu {
                objectName: "stageStreamMenu"
                streamMenuController: activeSpeakerParent.streamController
                onClosed: menuLoader.visible = false
                onShowAudioMixer: audioMixerLoader.visible = true
                onShowRemoveFromRoomPopup: removeParticipantModal.take().open()
            }
        }
    }

    HVLoader {
        id: audioMixerLoader
        objectName: "stageAudioMixerLoader"
        contentComponent: HVTooltipWindow {
            id: mixerWindow
            anchorItem: menuIcon
            anchorOffset: Qt.point(-mixerWindow.windowWidth, 20)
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

    HVOnDemand {
        id: removeParticipantModal
        sourceComponent: RemoveParticipantModal {
            objectName: "stageRemoveParticipantModal"
            parent: activeSpeakerParent.streamController && activeSpeakerParent.streamController.parentWindow
                    ? activeSpeakerParent.streamController.parentWindow : activeSpeakerParent
            streamMenuController: activeSpeakerParent.streamController
        }
    }
}
