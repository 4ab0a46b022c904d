import QtQuick
import gui

// The play strip's seek line along its top edge: progress without a handle, and while hovered the
// time and a frame preview of the place under the pointer. A click seeks, once, where it is let go.
Item {
    id: scrubber

    property var controller: null
    readonly property bool canSeek: controller !== null && controller.canControlPlayback
    readonly property bool pointerInside: pointer.containsMouse

    implicitHeight: 3

    Rectangle {
        anchors.fill: parent
        color: Colors.play_bar_track
    }
    Rectangle {
        objectName: "scrubberProgress"
        visible: scrubber.controller !== null && scrubber.controller.playbackControlsVisible
        width: (scrubber.controller ? scrubber.controller.videoProgress : 0) * scrubber.width
        height: parent.height
        color: "white"
    }

    function placeOver(itemWidth) {
        return Math.min(scrubber.width - itemWidth - 10, Math.max(10, pointer.mouseX - itemWidth / 2))
    }

    Text {
        id: hoverTime
        objectName: "scrubberHoverTime"
        y: -height - 5
        x: scrubber.placeOver(width)
        color: "white"
        font.pixelSize: 14
        font.family: "monospace"
        text: scrubber.controller ? scrubber.controller.getTimeForProgress(scrubber.controller.previewProgress) : ""
        visible: text !== "" && scrubber.pointerInside
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }

    Item {
        objectName: "scrubberPreviewBox"
        width: preview.width
        height: preview.height
        x: scrubber.placeOver(width)
        y: hoverTime.y - height - 5
        visible: scrubber.controller !== null && scrubber.controller.hasPreview && scrubber.pointerInside
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }

        PlayBarPreviewBacking {
            loading: scrubber.controller !== null && scrubber.controller.previewLoading
        }
        VideoFrame {
            id: preview
            objectName: "videoFramePreviewController"
            width: sourceWidth
            height: sourceHeight
            sourceZOrder: 1
            VideoFrameRenderer {
                visible: scrubber.pointerInside && scrubber.controller !== null && scrubber.controller.hasPreview
                    && !scrubber.controller.previewLoading
            }
        }
    }

    MouseArea {
        id: pointer
        objectName: "scrubberPointer"
        anchors.centerIn: parent
        width: parent.width
        height: parent.height + 10
        visible: scrubber.controller !== null && scrubber.controller.playbackControlsVisible
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && scrubber.canSeek)
                scrubber.controller.activeStreamSeek(Math.min(1, Math.max(0, mouse.x / width)))
        }
        // The place the pointer entered at, for a pointer that then rests there.
        onEntered: scrubber.controller.previewProgress = Math.min(1, Math.max(0, mouseX / width))
        // Unclamped: with the button held the pointer may leave the line.
        onPositionChanged: (mouse) => scrubber.controller.previewProgress = mouse.x / width
    }
}
