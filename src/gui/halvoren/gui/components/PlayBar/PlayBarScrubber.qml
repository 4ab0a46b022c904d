import QtQuick
import gui

// The play bar's seek line: progress, a handle, and while hovered the time and a frame preview of the
// place under the pointer. A viewer who may not steer playback sees both but cannot seek.
Item {
    id: scrubber

    property var controller: null
    readonly property bool canSeek: controller !== null && controller.canControlPlayback
    readonly property bool pointerInside: pointer.containsMouse
    readonly property real progress: controller ? controller.videoProgress : 0

    implicitHeight: 6

    Rectangle {
        id: track
        objectName: "scrubberTrack"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 2
        radius: 2
        color: Colors.background_light_20

        Rectangle {
            objectName: "scrubberProgress"
            width: scrubber.progress * track.width
            height: parent.height
            radius: 2
            color: Colors.text_1
        }
    }

    Rectangle {
        objectName: "scrubberHandle"
        width: 6
        height: 6
        radius: 3
        color: Colors.play_bar_scrubber_handle
        border.color: Colors.play_bar_scrubber_handle_stroke
        anchors.verticalCenter: track.verticalCenter
        x: scrubber.progress * (track.width - width)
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
        id: previewBox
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
        cursorShape: scrubber.canSeek ? Qt.PointingHandCursor : Qt.ArrowCursor
        function at(x) { return Math.min(1, Math.max(0, x / width)) }
        // A pointer that comes to rest on the line moves no more: the place it entered at is the one
        // to tell, not the last one before it left.
        onEntered: scrubber.controller.previewProgress = at(mouseX)
        onPressed: (mouse) => {
            if (scrubber.canSeek)
                scrubber.controller.activeStreamSeek(at(mouse.x))
        }
        onPositionChanged: (mouse) => {
            const progress = at(mouse.x)
            scrubber.controller.previewProgress = progress
            if (pressed && scrubber.canSeek)
                scrubber.controller.activeStreamSeek(progress)
        }
    }
}
