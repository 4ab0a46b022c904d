import QtQuick
import gui

// The room's tiles on the stage. Over the stage (the active-speaker look) a card with a header row over
// one row of tiles, dragged by its header: where it lands is the host's decision. In the grid look no
// card and no header: the tiles are the stage's grid.
Item {
    id: thumbnailsPanel
    objectName: "thumbnailsPanel"

    property bool isActiveSpeakerLayout: true
    property bool isDrawMode: false
    property bool isRecordingMode: false
    readonly property bool hidden: thumbnailsController.isThumbnailsHidden
    readonly property bool canReceiveFrames: thumbnailsController.canReceiveFrames
    readonly property bool isDragging: dragArea.isDragging
    readonly property alias thumbnails: thumbnailsController
    readonly property real horizontalMargins: tileArea.anchors.leftMargin + tileArea.anchors.rightMargin
    readonly property real verticalMargins: tileArea.anchors.topMargin + tileArea.anchors.bottomMargin
                                            + thumbnailsController.scrollbarBottomMargin
    // One row of tiles 160 high, as wide as they are together at their smallest.
    readonly property real tileHeight: 160

    // One tile's width at least, so that the header's actions have room before the first tile comes.
    implicitWidth: Math.max(thumbnailsController.minContentSize.width, 213) + horizontalMargins
    implicitHeight: tileHeight + verticalMargins
    visible: !hidden

    function setHidden(isHidden) { thumbnailsController.isThumbnailsHidden = isHidden }
    function setCanReceiveFrames(receive) { thumbnailsController.canReceiveFrames = receive }
    function setThumbnailsLayout(layout) { thumbnailsController.thumbnailsLayout = layout }

    Drag.active: isDragging
    Drag.source: dragArea
    Drag.hotSpot.x: width / 2
    Drag.hotSpot.y: height / 2
    Drag.keys: ["thumbnails_drag"]

    Rectangle {
        id: card
        objectName: "thumbnailsCard"
        anchors.fill: parent
        radius: 6
        color: Colors.background_theme_light
        opacity: thumbnailsPanel.isActiveSpeakerLayout ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation {
                duration: 700
                easing.type: Easing.InOutCubic
            }
        }

        // The header: a press lifts the card, which follows the pointer until the release drops it.
        MouseArea {
            id: dragArea
            objectName: "thumbnailsDragArea"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 36
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            drag.target: thumbnailsPanel
            property bool isDragging: false

            onPressed: isDragging = true
            onReleased: {
                thumbnailsPanel.Drag.drop()
                isDragging = false
            }
            onCanceled: isDragging = false
        }

        ThumbnailsPanelActions {
            isAttached: true
        }
    }

    Item {
        id: tileArea
        anchors.fill: parent
        anchors.topMargin: thumbnailsPanel.isActiveSpeakerLayout ? 36 : 0
        anchors.leftMargin: thumbnailsPanel.isActiveSpeakerLayout ? 6 : 20
        anchors.rightMargin: thumbnailsPanel.isActiveSpeakerLayout ? 6 : 20
        anchors.bottomMargin: thumbnailsPanel.isActiveSpeakerLayout ? 6 : 0

        // The room's streams, a tile per stream item; bound to the room by the live room's controller.
        Thumbnails {
            id: thumbnailsController
            anchors.fill: parent
            spacing: thumbnailsPanel.isActiveSpeakerLayout ? 6 : 20
            scrollbarMargin: true
            isAttachedGridView: !thumbnailsPanel.isActiveSpeakerLayout
            drawMode: thumbnailsPanel.isDrawMode
            isRecordingMode: thumbnailsPanel.isRecordingMode
            // The tiles' corners show what lies behind them: the card, or the room's black.
            backgroundColor: card.visible ? card.color : "black"
        }
    }
}
