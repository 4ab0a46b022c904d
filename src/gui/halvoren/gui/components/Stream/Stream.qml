import QtQuick
import gui

// One stream tile: the stream's video drawn into streamContent, its title bar over it. The content
// moves with the tile while it is dragged.
StreamController {
    id: root

    width: 640
    height: 360

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
        border.width: root.borderWidth
        border.color: root.isActiveSpeaker ? Colors.text_1 : "transparent"
    }

    Item {
        id: streamContent
        objectName: "streamContent"
        width: root.width
        height: root.height

        VideoFrameRenderer {
            visible: root.frameAvailable && root.isVideoVisible
        }

        ForensicWatermark {
            anchors.fill: parent
        }
    }

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 28
        color: Colors.background_dark_60

        Text {
            objectName: "titleText"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Colors.text_1
            font.pixelSize: 13
        }
    }
}
