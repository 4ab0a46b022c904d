import QtQuick
import QtQuick.Layouts
import gui

// The stream's state at a glance along a tile's bottom edge: muted and active speaker at the left
// whenever they apply; pinned, video off, sound off and locally mixed at the right while the host's
// overlay shows. In the participant list there is no spacer and no muted disc (the avatar shows it).
RowLayout {
    id: root

    property var streamController: StreamController
    property bool participantListStream: false
    property bool overlayVisible: false
    // The type object itself, the default, has none of the properties read: no controller.
    readonly property var c: !!streamController && streamController.streamType !== undefined ? streamController : null

    spacing: 3
    height: 20
    z: visible ? 1 : 0

    component Disc: StreamIcon {
        size: 20
        padding: 4
    }

    Disc {
        objectName: "mutedIcon"
        backgroundColor: Colors.system_warning_4
        iconSource: IconSources.filled.microphone_crossed
        visible: !!root.c && !root.participantListStream
                 && (!root.c.audioCaptureEnabled || (root.c.isLocalParticipant && !root.c.hasAudioSource))
    }
    Disc {
        objectName: "activeSpeakerIcon"
        backgroundColor: Colors.background_light_100
        iconSource: IconSources.filled.active_speaker
        visible: !!root.c && root.c.isActiveSpeaker && !root.c.isLocalParticipant
    }
    Item {
        objectName: "spacer"
        Layout.fillWidth: true
        visible: !root.participantListStream
    }
    Disc {
        objectName: "pinnedIcon"
        backgroundColor: Colors.background_dark_80
        iconSource: IconSources.filled.pin
        visible: !!root.c && root.c.streamDirection === 1 && root.c.isPinned && root.overlayVisible
    }
    Disc {
        objectName: "videoOffIcon"
        backgroundColor: Colors.background_dark_80
        iconSource: IconSources.filled.camera_crossed
        visible: !!root.c && root.overlayVisible
                 && (!root.c.videoCaptureEnabled || !root.c.videoRenderEnabled
                     || (root.c.isLocalParticipant && !root.c.hasVideoSource))
    }
    Disc {
        objectName: "soundOffIcon"
        backgroundColor: Colors.background_dark_80
        iconSource: IconSources.filled.speaker_04
        visible: !!root.c && root.overlayVisible && !root.c.isLocalParticipant && !root.c.isPoppedOut
                 && !(root.c.audioPlaybackEnabled && root.c.hasAudioPlaybackDevice)
    }
    Disc {
        objectName: "mixedSoundIcon"
        backgroundColor: Colors.background_dark_80
        iconSource: "qrc:/icons/mix-sound.svg"
        // Device streams have no sound of their own to mix.
        visible: !!root.c && root.overlayVisible && !root.c.isLocalParticipant && root.c.localSoundMixed
                 && root.c.streamType !== 5
    }
}
