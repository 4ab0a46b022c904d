import QtQuick
import QtQuick.Controls
import gui

// The room's tiles as a strip, a column or a grid, scrolled when they do not fit. The controller lays
// the tiles out inside "thumbnailsWrapper" and decides which show video from the part in view; the
// document scrolls, draws the bars and the tile that stands for those the stage's grid has no cell for.
ThumbnailsController {
    id: thumbnails
    objectName: "thumbnailsController"

    enum ThumbnailsLayout { Horizontal = 0, Vertical = 1, Grid = 2 }

    readonly property bool hidden: isThumbnailsHidden
    readonly property bool isHorizontal: thumbnailsLayout === Thumbnails.ThumbnailsLayout.Horizontal
    readonly property bool isVertical: thumbnailsLayout === Thumbnails.ThumbnailsLayout.Vertical
    readonly property bool isGrid: thumbnailsLayout === Thumbnails.ThumbnailsLayout.Grid
    // A bar kept inside the view takes room: the minimum size counts it.
    readonly property int scrollbarRightMargin: !scrollbarMargin && verticalBarShown ? 12 : 0
    readonly property int scrollbarBottomMargin: !scrollbarMargin && horizontalBarShown ? 12 : 0
    property bool isRecordingMode: false
    recordingMode: isRecordingMode

    visible: tileCount > 0
    enabled: canReceiveFrames
    viewportX: flickable.contentX
    viewportY: flickable.contentY

    function clamp(value, min, max) { return Math.max(min, Math.min(value, max)) }

    // A vertical wheel turn scrolls a strip sideways and a column down, a tenth of the range a step; a
    // grid does not scroll by wheel.
    function scrollElements(wheel) {
        const bar = isVertical ? verticalBar : isHorizontal ? horizontalBar : null
        if (!bar)
            return
        if (wheel.angleDelta.y > 0)
            bar.decrease()
        else
            bar.increase()
    }

    Flickable {
        id: flickable
        objectName: "thumbnailsFlickable"
        anchors.fill: parent
        anchors.topMargin: !thumbnails.scrollbarMargin && thumbnails.horizontalBarShown ? -6 : 0
        anchors.leftMargin: !thumbnails.scrollbarMargin && thumbnails.verticalBarShown ? -6 : 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: false
        contentWidth: thumbnails.contentWidth
        contentHeight: thumbnails.contentHeight

        Behavior on contentX {
            NumberAnimation {
                duration: 600
                easing.type: Easing.InOutQuad
            }
        }

        Item {
            id: wrapper
            objectName: "thumbnailsWrapper"
            width: flickable.contentWidth
            height: flickable.contentHeight
        }

        OverflowThumbnail {
            id: overflow
            objectName: "overflowThumbnail"
            visible: thumbnails.overflowVisible
            x: thumbnails.overflowRect.x
            y: thumbnails.overflowRect.y
            width: thumbnails.overflowRect.width
            height: thumbnails.overflowRect.height
            participants: thumbnails.overflowCount
            firstIntials: thumbnails.overflowInitials.length > 0 ? thumbnails.overflowInitials[0] : ""
            secondInitials: thumbnails.overflowInitials.length > 1 ? thumbnails.overflowInitials[1] : ""
            thirdInitials: thumbnails.overflowInitials.length > 2 ? thumbnails.overflowInitials[2] : ""
            eventHandler.onClicked: thumbnails.toggleParticipantList()
        }

        ScrollBar.vertical: verticalBar
        ScrollBar.horizontal: horizontalBar
    }

    // The strip's scroll offsets, for whoever follows the scroll of the room's tiles.
    ScrollViewController {
        objectName: "scrollViewController"
        horizontalOffset: flickable.contentX
        verticalOffset: flickable.contentY
    }

    HoverHandler {
        onHoveredChanged: if (hovered) horizontalBar.initialized = true
    }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: function(event) { thumbnails.scrollElements(event) }
    }

    // Outside the scrolled area, so that a bar may hang below the view.
    ScrollBar {
        id: verticalBar
        objectName: "verticalScrollBar"
        orientation: Qt.Vertical
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 10
        policy: thumbnails.isVertical ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        hoverEnabled: thumbnails.verticalBarShown
        interactive: thumbnails.verticalBarShown
        contentItem: Rectangle {
            implicitWidth: 16
            radius: 10
            color: Colors.scrollbar_handle
            visible: thumbnails.verticalBarShown
        }
    }

    ScrollBar {
        id: horizontalBar
        objectName: "horizontalScrollBar"
        // Off until the pointer first comes over the view.
        property bool initialized: false
        orientation: Qt.Horizontal
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: thumbnails.scrollbarMargin ? -12 : 0
        height: 10
        policy: initialized && thumbnails.isHorizontal && thumbnails.horizontalBarShown ? ScrollBar.AsNeeded
                                                                                         : ScrollBar.AlwaysOff
        hoverEnabled: thumbnails.horizontalBarShown
        interactive: thumbnails.horizontalBarShown
        contentItem: Rectangle {
            implicitHeight: 12
            radius: 10
            color: Colors.scrollbar_handle
            visible: thumbnails.horizontalBarShown
        }
    }

    Connections {
        target: thumbnails
        // A drag over the strip scrolls the tile beyond the dragged one into view.
        function onDraggingUpdated(visibilityIndex, dragIndex) {
            const tiles = thumbnails.thumbnailItems()
            if (visibilityIndex < 0 || visibilityIndex >= tiles.length || !thumbnails.isHorizontal)
                return
            const t = tiles[visibilityIndex]
            const margin = t.width
            const clip = Qt.rect(flickable.contentX + margin, flickable.contentY, thumbnails.width - 2 * margin,
                                 thumbnails.height)
            if (clip.width <= 0 || clip.height <= 0)
                return
            const inside = t.x >= clip.x && t.x + t.width <= clip.x + clip.width
            if (inside)
                return
            const d = t.x > clip.x ? clip.x + clip.width - (t.x + margin) : clip.x - t.x
            // The step is scaled by the share of the strip out of view, as the scroll bar's is.
            const hidden = flickable.contentWidth > 0 ? 1 - thumbnails.width / flickable.contentWidth : 0
            flickable.contentX = thumbnails.clamp(flickable.contentX - d * Math.max(0, hidden), 0,
                                                  Math.max(0, flickable.contentWidth - thumbnails.width))
        }
    }
}
