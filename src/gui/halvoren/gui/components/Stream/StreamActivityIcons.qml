import QtQuick
import gui

// The stream's state at a glance along the tile's bottom: muted audio, video off, pinned, DeckLink
// output, and the volume when mixed locally.
Row {
    id: root

    property var streamController
    readonly property var c: streamController

    spacing: 4
    layoutDirection: Qt.RightToLeft

    component Badge: Rectangle {
        property alias text: label.text
        width: label.implicitWidth + 10
        height: 20
        radius: 10
        color: Colors.background_dark_60

        Text {
            id: label
            anchors.centerIn: parent
            color: Colors.text_1
            font.pixelSize: 11
        }
    }

    Badge {
        objectName: "audioOffIcon"
        text: qsTr("muted")
        visible: !!root.c && root.c.hasAudioSource && !root.c.audioCaptureEnabled
    }
    Badge {
        objectName: "videoOffIcon"
        text: qsTr("video off")
        visible: !!root.c && !root.c.videoDisplayEnabled
    }
    Badge {
        objectName: "pinnedIcon"
        text: qsTr("pinned")
        visible: !!root.c && root.c.isPinned
    }
    Badge {
        objectName: "deckLinkIcon"
        text: qsTr("DeckLink")
        visible: !!root.c && root.c.isDeckLinkOutputActive
    }
    Badge {
        objectName: "localMixIcon"
        text: !!root.c ? Math.round(root.c.playbackVolume * 100) + "%" : ""
        visible: !!root.c && root.c.localSoundMixed
    }
}
