import QtQuick
import gui

// One stream tile: the stream's video drawn into streamContent, the owner's initials while video is
// off, the forensic watermark, the title bar and the menu button over it.
StreamController {
    id: root
    objectName: "stream"

    property bool isRecordingMode: false
    readonly property bool pointerOver: mouseArea.containsMouse || menuButtonHover.hovered || menu.visible
    readonly property bool ownCamera: streamType === 0 && streamDirection === 0
    readonly property bool menuButtonVisible: pointerOver && !ownCamera && !isRecordingMode

    width: 213
    height: 160
    z: isDragging ? 1 : 0
    sourceZOrder: isDragging ? 2 : 1

    onPointerOverChanged: mouseOverStreams = pointerOver

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        onClicked: root.toggleLockedVideo()

        Rectangle {
            id: streamContent
            objectName: "streamContent"
            width: root.width
            height: root.height
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            color: root.backgroundColor
            border.color: root.isActiveSpeaker && !root.isLocalParticipant ? Colors.background_light_80
                                                                           : Colors.background_theme_light
            border.width: root.isActiveSpeaker && !root.isLocalParticipant && root.borderWidth === 0 ? 4
                                                                                                     : root.borderWidth

            VideoFrameRenderer {
                backgroundColor: root.backgroundColor
            }

            Rectangle {
                id: overlay
                anchors.fill: parent
                color: initials.visible ? "#313131" : "transparent"
                border.color: streamContent.border.color
                border.width: streamContent.border.width

                Rectangle {
                    id: initials
                    objectName: "initials"
                    anchors.centerIn: parent
                    width: 80
                    height: 80
                    radius: 45
                    color: "#313131"
                    border.width: 4
                    border.color: Qt.rgba(0.39, 0.39, 0.39, 0.5)
                    visible: !root.videoDisplayEnabled

                    Text {
                        anchors.centerIn: parent
                        text: root.userNameInitials
                        textFormat: Text.PlainText
                        font.pixelSize: 25
                        color: "#C4C4C4"
                        elide: Text.ElideRight
                    }
                }

                ForensicWatermark {
                    anchors.fill: parent
                    anchors.margins: streamContent.border.width
                }

                Rectangle {
                    id: titleBar
                    objectName: "titleBar"
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: 12
                    width: Math.min(titleText.implicitWidth + 16, parent.width - 60)
                    height: 24
                    radius: 4
                    color: Colors.background_dark_60
                    visible: !root.isPoppedOut

                    Text {
                        id: titleText
                        objectName: "titleText"
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        verticalAlignment: Text.AlignVCenter
                        text: root.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Colors.text_1
                        font.pixelSize: 12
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
                    color: Colors.background_light_80
                    visible: root.menuButtonVisible

                    Behavior on color {
                        ColorAnimation {
                            duration: 150
                        }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: "\u25BE"
                        color: Colors.text_2
                        font.pixelSize: 14
                    }

                    HoverHandler {
                        id: menuButtonHover
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: menu.visible = !menu.visible && root.menuAvailable
                    }
                }

                Rectangle {
                    id: menu
                    objectName: "streamMenuFrame"
                    anchors.right: menuButton.right
                    anchors.top: menuButton.bottom
                    anchors.topMargin: 4
                    width: menuColumn.implicitWidth + 16
                    height: menuColumn.implicitHeight + 16
                    radius: 6
                    color: Colors.background_theme_light
                    border.color: Colors.background_theme_light_stroke
                    visible: false
                    z: 2

                    StreamMenu {
                        id: menuColumn
                        objectName: "streamMenu"
                        anchors.fill: parent
                        anchors.margins: 8
                        streamMenuController: root
                        onClosed: menu.visible = false
                    }
                }

                StreamActivityIcons {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    height: 20
                    streamController: root
                }
            }

            Text {
                objectName: "connectionIssues"
                anchors.centerIn: parent
                visible: root.hasConnectionIssues
                text: "\u26A0"
                font.pixelSize: 48
                color: Colors.system_error_3
            }
        }
    }

    // An Apple TV tile's menu opens only for a user who may remove participants.
    readonly property bool menuAvailable: streamType !== 2 || (!!roomAccess && roomAccess.userCanKickFromRoom)
}
