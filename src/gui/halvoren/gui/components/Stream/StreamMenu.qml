import QtQuick
import QtQuick.Layouts
import gui

// What the local user may do with one stream; every effect is an operation of the stream's controller.
ColumnLayout {
    id: root

    property var streamMenuController
    property bool participantListStream: false
    property var modalContainer

    signal closed()
    signal showAudioMixer()
    signal showRemoveFromRoomPopup()

    readonly property var c: streamMenuController
    readonly property var access: c ? c.roomAccess : null
    readonly property bool isRemote: !!c && c.streamDirection === 1
    readonly property bool isParticipant: !!c && c.streamType === 0
    readonly property bool isPublisher: !!c && c.isPublisher
    readonly property bool isRemovableType: isParticipant || (!!c && c.streamType === 2)
    readonly property bool userCanKickFromRoom: !!access && !!access.userCanKickFromRoom
    readonly property bool userCanMuteAll: !!access && !!access.userCanMuteAll
    readonly property bool userCanAttachDevice: !!access && !!access.userCanAttachDevice

    readonly property bool pinItemVisible: isRemote && isParticipant && isPublisher
    readonly property bool popOutItemVisible: !participantListStream && !isParticipant && !!c && c.roomMode !== 1
                                              && !c.isDetached
    readonly property bool videoItemVisible: !!c && c.isVideoVisible && isPublisher
    readonly property bool audioItemVisible: !!c && !c.isLocalParticipant && isPublisher
    readonly property bool mixAudioItemVisible: audioItemVisible
    readonly property bool decklinkItemVisible: isPublisher
    readonly property bool appleTVItemVisible: userCanAttachDevice && !isParticipant && isPublisher
    readonly property bool muteItemForAllVisible: userCanMuteAll && isPublisher && isParticipant
    readonly property bool removeItemVisible: isRemote && isRemovableType && userCanKickFromRoom
    readonly property bool disibleToneMappingVisible: !participantListStream && !isParticipant && !!c
                                                      && c.toneMappingAvailable
    readonly property bool separatorVisible: (pinItemVisible || popOutItemVisible || videoItemVisible
                                              || audioItemVisible || mixAudioItemVisible || decklinkItemVisible
                                              || appleTVItemVisible) && (muteItemForAllVisible || removeItemVisible)

    spacing: 6

    function act(action) {
        action()
        root.closed()
    }

    StreamMenuItem {
        objectName: "pinItem"
        iconSource: IconSources.filled.pin
        iconSourceChecked: IconSources.filled.un_pin
        checked: !!root.c && root.c.isPinned
        visible: root.pinItemVisible
        text: root.c && root.c.isPinned ? qsTr("Unpin thumbnail") : qsTr("Pin thumbnail")
        onClicked: root.act(() => root.c.isPinned = !root.c.isPinned)
    }
    StreamMenuItem {
        objectName: "popOutItem"
        iconSource: IconSources.filled.pop_out
        checkable: false
        visible: root.popOutItemVisible
        text: qsTr("Pop out stream")
        onClicked: root.act(() => root.c.isPoppedOut = true)
    }
    StreamMenuItem {
        objectName: "videoItem"
        iconSource: IconSources.filled.camera
        iconSourceChecked: IconSources.filled.camera_crossed
        checked: !!root.c && root.c.videoDisplayEnabled
        visible: root.videoItemVisible
        text: root.c && root.c.videoDisplayEnabled ? qsTr("Hide video") : qsTr("Show video")
        onClicked: root.act(() => { if (root.c) root.c.videoDisplayEnabled = !root.c.videoDisplayEnabled })
    }
    StreamMenuItem {
        objectName: "audioItem"
        iconSource: IconSources.filled.speaker_03
        iconSourceChecked: IconSources.filled.speaker_04
        checked: !!root.c && root.c.audioPlaybackEnabled
        visible: root.audioItemVisible
        text: root.c && root.c.audioPlaybackEnabled ? qsTr("Turn off audio") : qsTr("Turn on audio")
        onClicked: root.act(() => root.c.audioPlaybackEnabled = !root.c.audioPlaybackEnabled)
    }
    StreamMenuItem {
        objectName: "mixAudioItem"
        iconSource: IconSources.filled.audio_mixer
        visible: root.mixAudioItemVisible
        text: qsTr("Mix audio")
        onClicked: root.act(() => root.showAudioMixer())
    }
    StreamMenuItem {
        objectName: "decklinkItem"
        iconSource: IconSources.filled.decklink
        checked: !!root.c && root.c.isDeckLinkOutputActive
        visible: root.decklinkItemVisible
        text: root.c && root.c.isDeckLinkOutputActive ? qsTr("Stop DeckLink") : qsTr("Output to DeckLink")
        onClicked: root.act(() => root.c.isDeckLinkOutputActive ? root.c.stopDeckLinkOutput()
                                                                 : root.c.startDeckLinkOutput())
    }
    StreamMenuItem {
        objectName: "appleTVItem"
        iconSource: IconSources.filled.apple
        visible: root.appleTVItemVisible
        text: qsTr("Output to Apple TV")
        onClicked: root.act(() => root.c.showAppleTvLoginModal())
    }
    Rectangle {
        objectName: "separator"
        visible: root.separatorVisible
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        implicitHeight: 1
        color: Colors.text_6
    }
    StreamMenuItem {
        objectName: "muteItem"
        iconSource: IconSources.filled.microphone_crossed
        iconColor: Colors.system_warning_4
        visible: root.muteItemForAllVisible
        text: qsTr("Mute for everyone")
        textColor: Colors.system_warning_4
        onClicked: root.act(() => root.c.muteForAll())
    }
    StreamMenuItem {
        objectName: "removeItem"
        iconSource: IconSources.filled.stop
        iconColor: Colors.system_warning_4
        visible: root.removeItemVisible
        text: qsTr("Remove from room")
        textColor: Colors.system_warning_4
        onClicked: root.act(() => root.showRemoveFromRoomPopup())
    }
    StreamMenuItem {
        objectName: "toneMappingItem"
        iconSource: IconSources.filled.tone_map
        visible: root.disibleToneMappingVisible
        text: root.c && root.c.toneMappingEnabled ? qsTr("Disable tone mapping") : qsTr("Enable tone mapping")
        onClicked: root.act(() => root.c.toneMappingEnabled = !root.c.toneMappingEnabled)
    }
}
