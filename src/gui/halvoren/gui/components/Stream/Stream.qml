import QtQuick
import gui

// One stream tile: the stream's video drawn into streamContent beneath the QML, the owner's initials
// while video is off, the watermark, and the chrome over it (title bar, play bar, activity icons, drag
// hint, menu button). Clicking locks the stream to the stage; with dragging enabled a press lifts the
// picture, which follows the pointer and is dropped on another tile's drop area.
StreamController {
    id: root
    objectName: "stream"

    enum StreamDirection {
        Outgoing,
        Incoming
    }

    enum StreamType {
        Participant,
        Content,
        AppleTV,
        DAM,
        DeckLink,
        Device,
        Dummy,
        KLT,
        OVL,
        Elgato,
        File,
        NDI,
        RecordingAgent,
        RemoteApp,
        Screenshare,
        URL
    }

    enum StreamSize {
        Small,
        Regular
    }

    // Set by the owner: a tile of the attached grid or stage, the drawing tool on, a recording room.
    property bool isAttachedGridView: false
    property bool isDrawMode: false
    property bool isRecordingMode: false
    // For a play bar outside the tile over the same video (the pop-out window's).
    readonly property alias remoteAppInputItem: remoteAppInput

    readonly property int size: width >= 500 ? Stream.StreamSize.Regular : Stream.StreamSize.Small
    readonly property bool smallLayout: size === Stream.StreamSize.Small
    readonly property bool pointerOver: overlay.mouseOverThumbnail
    readonly property bool ownCamera: streamType === Stream.StreamType.Participant
                                      && streamDirection === Stream.StreamDirection.Outgoing
    readonly property bool menuButtonVisible: pointerOver && !ownCamera && !isRecordingMode
    // An Apple TV tile's menu opens only for a user who may remove participants.
    readonly property bool menuAvailable: streamType !== Stream.StreamType.AppleTV
                                          || (!!roomAccess && roomAccess.userCanKickFromRoom)

    // Thumbnails always show their chrome; on the grid it shows while the pointer is over a tile of the
    // stage or a title-bar panel is open, never in a recording room.
    readonly property bool overlayEnabled: (!isAttachedGridView || pointerOver || mouseOverStreams
                                            || streamWindowActions.panelVisible)
                                           && !(isRecordingMode && isAttachedGridView)
    property bool overlayVisible: false
    readonly property alias overlayHideTimer: hideTimer

    // When the play bar shows: streams whose playback or application can be driven, and screen shares.
    readonly property bool playBarControl: canControlStreamPlayback
    readonly property bool playBarRemote: remoteAppInput.canControl || remoteAppInput.hasRemoteControllers
    readonly property bool playBarScreenShare: streamType === Stream.StreamType.Screenshare
    readonly property bool playBarLayout: (overlayVisible || isRecordingMode) && isAttachedGridView
    readonly property bool playBarShown: (playBarControl || playBarRemote || playBarScreenShare) && playBarLayout

    width: 213
    height: 160
    z: isDragging ? 1 : 0
    sourceZOrder: isDragging ? 2 : 1
    enableDrawing: isAttachedGridView && isDrawMode

    onOverlayEnabledChanged: {
        if (overlayEnabled) {
            hideTimer.stop()
            overlayVisible = true
        } else {
            hideTimer.restart()
        }
    }
    Component.onCompleted: overlayVisible = overlayEnabled

    onPointerOverChanged: mouseOverStreams = pointerOver
    // An open panel keeps the overlays of the stage up.
    onMouseOverStreamsChanged: {
        if (!mouseOverStreams && streamWindowActions.panelVisible)
            Qt.callLater(function() { root.mouseOverStreams = true })
    }
    onIsDraggingChanged: {
        if (!isDragging)
            root.dragExitedItem(root.streamId, dropArea.draggingSourceId)
    }

    Timer {
        id: hideTimer
        interval: 2000
        onTriggered: root.overlayVisible = false
    }

    MouseArea {
        id: mouseArea
        objectName: "tileMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: !root.isDragEnabled ? Qt.ArrowCursor
                                         : (root.isDragging && pressed ? Qt.ClosedHandCursor : Qt.PointingHandCursor)
        drag.target: root.isDragging ? streamContent : null
        drag.axis: root.dragAxis

        // Where the press began, and whether it has drawn a stroke since: a stroke ends in a release
        // over the tile as a click does, yet it draws over the tile and does not choose it.
        property point pressedAt
        property bool drewStroke: false

        function toCanvas(mouse) {
            return mouseArea.mapToItem(drawingsCanvas, mouse.x, mouse.y)
        }

        onClicked: {
            if (!drewStroke)
                root.toggleLockedVideo()
        }
        onPressed: function(mouse) {
            pressedAt = Qt.point(mouse.x, mouse.y)
            drewStroke = false
            if (root.isDragEnabled)
                root.isDragging = true
            if (root.enableDrawing) {
                const point = toCanvas(mouse)
                drawingsCanvas.mousePressed(point.x, point.y, mouse.button)
            }
        }
        onPositionChanged: function(mouse) {
            if (root.enableDrawing) {
                if (pressed && Math.max(Math.abs(mouse.x - pressedAt.x), Math.abs(mouse.y - pressedAt.y)) > Qt.styleHints.startDragDistance)
                    drewStroke = true
                const point = toCanvas(mouse)
                drawingsCanvas.mouseMove(point.x, point.y, mouse.buttons)
            }
        }
        onReleased: function(mouse) {
            if (streamContent.Drag.target)
                streamContent.Drag.drop()
            root.isDragging = false
            if (root.enableDrawing) {
                const point = toCanvas(mouse)
                drawingsCanvas.mouseReleased(point.x, point.y, mouse.button)
            }
        }

        Rectangle {
            id: streamContent
            objectName: "streamContent"
            width: root.width
            height: root.height
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            color: root.backgroundColor
            radius: 0
            border.color: root.isActiveSpeaker && !root.isLocalParticipant ? Colors.background_light_80
                                                                           : Colors.background_theme_light
            border.width: root.isActiveSpeaker && !root.isLocalParticipant && root.borderWidth === 0 ? 4
                                                                                                     : root.borderWidth

            Drag.active: root.isDragging
            Drag.source: root
            Drag.keys: root.isDragEnabled ? dropArea.keys : []
            Drag.hotSpot.x: width / 2
            Drag.hotSpot.y: height / 2

            // While dragged the picture leaves its place and follows the pointer over the other tiles.
            states: State {
                name: "dragging"
                when: root.isDragging
                ParentChange {
                    target: streamContent
                    parent: root
                }
                AnchorChanges {
                    target: streamContent
                    anchors.bottom: undefined
                    anchors.horizontalCenter: undefined
                }
            }

            VideoFrameRenderer {
                backgroundColor: root.backgroundColor
            }

            // Every participant's drawings on this stream; the canvas itself shows only while the
            // stream's video does.
            Item {
                anchors.fill: parent
                visible: !root.roomAccess || root.roomAccess.isRoomDrawingsEnabled

                DrawingsCanvas {
                    id: drawingsCanvas
                    objectName: "drawingsCanvasController"
                    anchors.fill: parent
                    actionsEnabled: root.enableDrawing
                }
            }

            Rectangle {
                id: overlay
                objectName: "tileOverlay"
                anchors.fill: parent
                color: initials.visible ? Colors.stream_initials_background : "transparent"
                border.color: streamContent.border.color
                border.width: streamContent.border.width

                readonly property bool mouseOverThumbnail: mouseArea.containsMouse || menuButtonHover.hovered
                                                           || menuLoader.visible || audioMixerLoader.visible
                                                           || streamWindowActions.participantChip.hovered

                Rectangle {
                    id: initials
                    objectName: "initials"
                    anchors.centerIn: parent
                    width: 80
                    height: 80
                    radius: 45
                    color: Colors.stream_initials_background
                    border.width: 4
                    border.color: Colors.stream_initials_stroke
                    visible: !root.videoDisplayEnabled

                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        text: root.userNameInitials
                        textFormat: Text.PlainText
                        font.pixelSize: 25
                        color: Colors.stream_initials_text
                        elide: Text.ElideRight
                    }
                }

                StreamDebugOverlay {
                    anchors.fill: parent
                    streamController: root
                }

                WatermarkOverlay {
                    anchors.fill: parent
                    anchors.margins: streamContent.border.width
                }

                DrawingsCanvasActions {
                    id: drawingsCanvasActions
                    objectName: "drawingsCanvasActions"
                    controller: drawingsCanvas
                    streamContainer: root
                    overlayVisible: root.overlayVisible
                    small: root.smallLayout
                    // On a small tile, small and below the title bar at the left: the owner's name stays
                    // readable beside the undo of the strokes drawn over it, and the middle takes clicks.
                    x: root.smallLayout ? 12 : (parent.width - width) / 2
                    y: root.smallLayout ? streamWindowActions.y + streamWindowActions.height + 6 : 30
                }

                RemoteAppInput {
                    id: remoteAppInput
                    anchors.fill: parent
                    visible: root.isRemoteApp
                    streamController: root
                    mousePositionChangePassthrough: function(mouse) {}
                }

                StreamTitleBar {
                    id: streamWindowActions
                    objectName: "streamTitleBar"
                    participantPanel: Component {
                        StreamConnectivityPanel {
                            streamController: root
                            participantChip: streamWindowActions.participantChip
                            visible: streamWindowActions.panelVisible
                        }
                    }
                    // A popup is no item, and one made before its tile is in a window never finds one: it
                    // is made as it is shown, and handed to the room's sidecar manager then.
                    assetPanel: Component {
                        Item {
                            objectName: "damStreamMetadataHolder"
                            readonly property var popup: detailsLoader.item ? detailsLoader.item.popup : null
                            property bool handOver: false
                            function initialize() {
                                if (popup)
                                    popup.initialize()
                                else
                                    handOver = true
                            }
                            Loader {
                                id: detailsLoader
                                active: streamWindowActions.panelVisible
                                sourceComponent: Item {
                                    readonly property alias popup: assetDetails
                                    DAMStreamMetadata {
                                        id: assetDetails
                                        objectName: "damStreamMetadata"
                                        streamController: root
                                        streamItemId: root.streamId ? root.streamId : ""
                                        anchorItem: streamWindowActions.participantChip
                                        persistPopup: true
                                    }
                                }
                                onLoaded: {
                                    item.popup.open()
                                    if (parent.handOver) {
                                        parent.handOver = false
                                        item.popup.initialize()
                                    }
                                }
                            }
                        }
                    }
                    contentPanel: Component {
                        StreamInfoPanel {
                            streamController: root
                            participantChip: streamWindowActions.participantChip
                            persistPopup: true
                            showPanel: streamWindowActions.panelVisible
                        }
                    }
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 12
                    // The menu button keeps its corner.
                    anchors.rightMargin: 12 + (menuButton.visible ? menuButton.width + 8 : 0)
                    streamController: root
                    showControls: !root.isRecordingMode
                    showStreamControls: root.isAttachedGridView && !root.isRecordingMode
                    smallLayout: root.smallLayout
                    isThumbnail: true
                    visible: !root.isPoppedOut && (root.isRecordingMode || root.overlayVisible)
                }

                Item {
                    id: playBarRow
                    objectName: "playBarRow"
                    readonly property bool small: playBar.isSmall || root.isRecordingMode
                    readonly property bool alongTheBottom: !root.isRecordingMode && !root.playBarRemote
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: (playBar.isSmall && !root.playBarRemote) || root.isRecordingMode ? 12 : 30
                    anchors.leftMargin: small ? 12 : 0
                    height: playBar.height
                    width: alongTheBottom ? parent.width - anchors.leftMargin : playBar.width
                    visible: root.playBarShown

                    PlayBar {
                        id: playBar
                        objectName: "playBarController"
                        anchors.verticalCenter: parent.verticalCenter
                        x: playBarRow.small ? 0 : (playBarRow.width - width) / 2
                        streamController: root
                        isDrawing: drawingsCanvasActions.visible
                        isSmall: root.smallLayout
                        isRecording: root.isRecordingMode
                        parentWindow: root.parentWindow
                    }
                }

                StreamActivityIcons {
                    objectName: "activityIcons"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    height: 20
                    streamController: root
                    overlayVisible: root.overlayVisible
                    visible: !(root.isRecordingMode && root.isAttachedGridView)
                }

                Column {
                    objectName: "dragHint"
                    anchors.centerIn: parent
                    spacing: 8
                    visible: !root.isAttachedGridView && mouseArea.containsMouse && root.isDragEnabled
                             && !root.isDragging

                    StreamIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        backgroundColor: Colors.background_dark_100
                        iconSource: IconSources.outline.expand
                        size: 42
                        padding: 10
                    }
                    HVLabel {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Drag to reposition"
                        currentFont: Fonts.text_medium_2
                        color: Colors.text_8
                        hoverTooltip: false
                    }
                }

                Rectangle {
                    id: menuButton
                    objectName: "menuButton"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    width: 20
                    height: 20
                    radius: 10
                    color: menuButtonHover.hovered ? Colors.background_light_60 : Colors.background_light_80
                    visible: root.menuButtonVisible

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
                        objectName: "menuButtonArea"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.toggleMenu()
                    }

                }
            }

            HVIcon {
                objectName: "connectionIssues"
                anchors.centerIn: parent
                size: 64
                source: IconSources.filled.warning
                colorize: true
                color: Colors.system_error_3
                visible: root.hasConnectionIssues
            }
        }

        DropArea {
            id: dropArea
            objectName: "dropArea"
            anchors.fill: parent
            anchors.margins: 10
            keys: ["accepts_drag"]
            enabled: root.isDragEnabled
            property string draggingSourceId: ""

            onEntered: function(drag) {
                draggingSourceId = drag.source && drag.source.streamId !== undefined ? drag.source.streamId : ""
                root.dragEnteredItem(root.streamId, draggingSourceId)
            }
            onDropped: function(drop) {
                draggingSourceId = drop.source && drop.source.streamId !== undefined ? drop.source.streamId : ""
                root.dragExitedItem(root.streamId, draggingSourceId)
            }
        }
    }

    // The menu in a window of its own (anchored to the menu button's icon), so that it may reach beyond a small tile.
    HVLoader {
        id: menuLoader
        objectName: "streamMenuLoader"
        contentComponent: HVTooltipWindow {
            id: menuWindow
            objectName: "streamMenuWindow"
            anchorItem: menuIcon
            anchorOffset: Qt.point(-menuWindow.windowWidth, 20)
            visible: true

            StreamMenu {
                objectName: "streamMenu"
                streamMenuController: root
                onClosed: menuLoader.visible = false
                onShowAudioMixer: audioMixerLoader.visible = true
                onShowRemoveFromRoomPopup: removeParticipantModal.take().open()
            }
        }
    }

    HVOnDemand {
        id: removeParticipantModal
        sourceComponent: RemoveParticipantModal {
            objectName: "removeParticipantModal"
            parent: root.parentWindow ? root.parentWindow : root
            streamMenuController: root
        }
    }

    // The stream's local audio mixer, placed like the menu.
    HVLoader {
        id: audioMixerLoader
        objectName: "audioMixerLoader"
        contentComponent: HVTooltipWindow {
            id: mixerWindow
            anchorItem: menuIcon
            anchorOffset: Qt.point(-mixerWindow.windowWidth, 20)
            visible: true

            contentWidth: mixer.width
            contentHeight: mixer.implicitHeight

            StreamLocalAudioMixer {
                id: mixer
                streamControllerItem: root
                onClosed: audioMixerLoader.visible = false
            }
        }
    }

    function toggleMenu() {
        menuLoader.visible = !menuLoader.visible && menuAvailable
    }
}
