import QtQuick
import gui

// The stage area of the live room (named apart from the MainViewerLayout enumeration): the stage and the
// thumbnails. In the active-speaker layout the thumbnails are a card docked at the top (or floating
// where the person dropped it) and the stage fills the rest; in the grid they fill the whole area and
// the stage is hidden. The stage's full screen hides the thumbnails and closes the side panels, and
// leaving it brings back only what it hid. The area is the stage's layout controller itself, which the
// live-room screen hands the room.
MainViewerLayoutController {
    id: mainViewerLayout
    objectName: "mainViewerLayoutController"

    // What the area follows: itself, or a stand-in (tests).
    property var layoutController: mainViewerLayout
    readonly property bool activeSpeakerLook: !!layoutController && layoutController.isActiveSpeakerLayout
    readonly property bool primaryStreamLook: !!layoutController && layoutController.isPrimaryStreamLayout
    readonly property bool recordingLook: !!layoutController && layoutController.isRecordingMode

    property bool isThumbnailsDocked: true
    property var isFullScreenStreamMode: false
    property bool isDrawMode: false
    // The asset library's logo, which the stage shows over an application of it.
    property string streamAppLogoPath: ""
    // Side panels that full screen closes, each with `opened` and `hidden` (the mark of one it closed).
    property var sidePanels: []
    // The header of the card, by which it is dragged.
    readonly property int handleHeight: 36

    readonly property alias stage: activeSpeakerWrapper
    readonly property alias thumbnailsPanel: thumbnailsPanel

    // Every layout change and every show or hide puts the thumbnails back in their dock, a strip over
    // the stage or the stage's grid.
    function followLayout() {
        if (!thumbnailsPanel.hidden)
            thumbnailsPanel.setThumbnailsLayout(activeSpeakerLook ? Thumbnails.ThumbnailsLayout.Horizontal
                                                                      : Thumbnails.ThumbnailsLayout.Grid)
        isThumbnailsDocked = true
    }

    // A floating card whose header was left outside the area comes back to the middle of it.
    function keepInView() {
        if (isThumbnailsDocked)
            return
        const handle = Qt.rect(thumbnailsPanel.x, thumbnailsPanel.y, thumbnailsPanel.width, handleHeight)
        const overlapX = Math.min(handle.x + handle.width, width) - Math.max(handle.x, 0)
        const overlapY = Math.min(handle.y + handle.height, height) - Math.max(handle.y, 0)
        if (overlapX > 0 && overlapY > 0)
            return
        thumbnailsPanel.x = width / 2 - thumbnailsPanel.width / 2
        thumbnailsPanel.y = height / 2 - thumbnailsPanel.height / 2
    }

    // Full screen hides the thumbnails and closes the side panels; leaving it shows again only what it
    // hid: a panel the person had closed before stays closed.
    function onFullScreen(isFullScreen) {
        if (thumbnailsPanel.canReceiveFrames && !thumbnailsPanel.hidden && isFullScreen) {
            thumbnailsPanel.setHidden(true)
            thumbnailsPanel.setCanReceiveFrames(false)
        } else if (!thumbnailsPanel.canReceiveFrames && thumbnailsPanel.hidden && !isFullScreen) {
            thumbnailsPanel.setHidden(false)
            thumbnailsPanel.setCanReceiveFrames(true)
        }
        for (const panel of sidePanels) {
            if (isFullScreen && panel.opened) {
                panel.hidden = true
                panel.opened = false
            } else if (!isFullScreen && panel.hidden) {
                panel.hidden = false
                panel.opened = true
            }
        }
        isFullScreenStreamMode = isFullScreen
    }

    onActiveSpeakerLookChanged: followLayout()

    Connections {
        target: mainViewerLayout.layoutController
        ignoreUnknownSignals: true
        function onMainViewerLayoutChanged() { mainViewerLayout.followLayout() }
    }

    // The primary stream large, drawn by its tile's view into the stage as well.
    ActiveSpeakerWrapper {
        id: activeSpeakerWrapper
        objectName: "stage"
        anchors.top: dropArea.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        readonly property bool noMargins: mainViewerLayout.isFullScreenStreamMode || mainViewerLayout.primaryStreamLook
        anchors.topMargin: noMargins ? 0 : (thumbnailsPanel.hidden ? 10 : 20)
        anchors.bottomMargin: noMargins ? 0 : 10
        isRecordingMode: mainViewerLayout.recordingLook
        isDrawMode: mainViewerLayout.isDrawMode
        streamAppLogoPath: mainViewerLayout.streamAppLogoPath
        visible: mainViewerLayout.activeSpeakerLook && streamController !== null
        onFullScreenStreamModeChanged: function(isFullScreen) { mainViewerLayout.onFullScreen(isFullScreen) }

        states: [
            // A floating card lies over the stage, which takes the whole height.
            State {
                name: "activeSpeaker"
                when: (!mainViewerLayout.isThumbnailsDocked && mainViewerLayout.activeSpeakerLook)
                      || thumbnailsPanel.hidden
                AnchorChanges {
                    target: activeSpeakerWrapper
                    anchors.top: mainViewerLayout.top
                }
            },
            State {
                name: "grid"
                when: !mainViewerLayout.activeSpeakerLook
                PropertyChanges {
                    target: activeSpeakerWrapper
                    opacity: 0
                }
            }
        ]
        transitions: [
            Transition {
                AnchorAnimation {
                    duration: 300
                }
            },
            Transition {
                NumberAnimation {
                    property: "opacity"
                    duration: 700
                    easing.type: Easing.InOutCubic
                }
            }
        ]
    }

    ThumbnailsPanel {
        id: thumbnailsPanel
        isActiveSpeakerLayout: mainViewerLayout.activeSpeakerLook
        isDrawMode: mainViewerLayout.isDrawMode
        isRecordingMode: mainViewerLayout.recordingLook
        anchors.topMargin: mainViewerLayout.activeSpeakerLook ? 10 : 0
        width: mainViewerLayout.activeSpeakerLook ? Math.min(implicitWidth, mainViewerLayout.width)
                                                      : mainViewerLayout.width
        height: mainViewerLayout.activeSpeakerLook ? implicitHeight : mainViewerLayout.height
        opacity: hidden ? 0 : 1
        onHiddenChanged: mainViewerLayout.followLayout()
        onIsDraggingChanged: mainViewerLayout.keepInView()
        Component.onCompleted: mainViewerLayout.followLayout()
    }

    // The dock: a card dragged and released in this band across the top snaps back into place.
    DropArea {
        id: dropArea
        objectName: "thumbnailsDock"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: thumbnailsPanel.hidden || !mainViewerLayout.activeSpeakerLook ? 0 : thumbnailsPanel.height
        keys: ["thumbnails_drag"]
        enabled: !thumbnailsPanel.hidden && mainViewerLayout.activeSpeakerLook
        onEntered: mainViewerLayout.isThumbnailsDocked = true
        // Only a card being dragged leaves the dock: the drag's end after a drop here is no exit.
        onExited: {
            if (thumbnailsPanel.isDragging)
                mainViewerLayout.isThumbnailsDocked = false
        }
        onDropped: mainViewerLayout.isThumbnailsDocked = true
    }

    // Docked: at the top, centred. Dragged or floating: where it was put.
    states: [
        State {
            name: "dragging"
            when: thumbnailsPanel.isDragging || !mainViewerLayout.isThumbnailsDocked
            AnchorChanges {
                target: thumbnailsPanel
                anchors.top: undefined
                anchors.horizontalCenter: undefined
            }
        },
        State {
            name: "setThumbnailsDocked"
            when: (!thumbnailsPanel.isDragging && mainViewerLayout.isThumbnailsDocked) || thumbnailsPanel.hidden
            AnchorChanges {
                target: thumbnailsPanel
                anchors.top: mainViewerLayout.top
                anchors.horizontalCenter: mainViewerLayout.horizontalCenter
            }
        }
    ]
    transitions: Transition {
        AnchorAnimation {
            duration: 150
        }
    }
}
