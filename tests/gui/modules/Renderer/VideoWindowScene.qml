import QtQuick
import gui

// An opaque backdrop, the video view over most of it with its hole cut, and an overlay above the video.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#303030"
    }
    VideoFrame {
        objectName: "video"
        x: 0
        y: 0
        width: root.width
        height: root.height - 40
        VideoFrameRenderer {}
    }
    Rectangle {
        objectName: "overlay"
        x: 16
        y: 16
        width: 96
        height: 48
        radius: 8
        color: "#e0ff8000"
    }
    Text {
        x: 8
        y: root.height - 32
        text: "PQ clip under a QML overlay"
        color: "white"
        font.family: "DejaVu Sans"
        font.pixelSize: 18
    }
}
