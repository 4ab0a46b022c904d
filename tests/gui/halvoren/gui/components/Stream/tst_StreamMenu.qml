import QtQuick
import QtTest
import gui

// The stream menu's entries by stream, rights and host, over the edge rows; each action closes it.
Item {
    id: scene
    width: 300
    height: 500

    Component {
        id: controllerComponent
        QtObject {
            property string name: "Alice"
            property int streamType: 0
            property int streamDirection: 1
            property bool isPublisher: true
            property bool isLocalParticipant: false
            property bool isVideoVisible: true
            property bool isPinned: false
            property bool isPoppedOut: false
            property bool videoDisplayEnabled: true
            property bool audioPlaybackEnabled: true
            property bool isDeckLinkOutputActive: false
            property int roomMode: 0
            property bool isDetached: false
            property var roomAccess: ({ userCanKickFromRoom: false, userCanMuteAll: false, userCanAttachDevice: false })
            property bool toneMappingAvailable: false
            property bool toneMappingEnabled: true
            property int muted: 0
            function muteForAll() { muted++ }
            function startDeckLinkOutput() {}
            function stopDeckLinkOutput() {}
            function showAppleTvLoginModal() {}
            function removeFromRoom() {}
        }
    }

    Component {
        id: menuComponent
        StreamMenu {}
    }

    TestCase {
        name: "StreamMenu"
        when: windowShown

        readonly property var all: ["pinItem", "popOutItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem",
                                    "appleTVItem", "separator", "muteItem", "removeItem", "toneMappingItem"]

        function find(menu, name) {
            for (let i = 0; i < menu.children.length; ++i)
                if (menu.children[i].objectName === name)
                    return menu.children[i]
            return null
        }

        function test_visibility_data() {
            return [
                { tag: "remote publishing camera", set: {}, list: false,
                  shown: ["pinItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                { tag: "own camera", set: { streamDirection: 0, isLocalParticipant: true }, list: false,
                  shown: ["videoItem", "decklinkItem"] },
                { tag: "viewer (not publishing)", set: { isPublisher: false }, list: false, shown: [] },
                { tag: "content stream with tone mapping", set: { streamType: 1, toneMappingAvailable: true },
                  list: false,
                  shown: ["popOutItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem", "toneMappingItem"] },
                { tag: "content in the participant list", set: { streamType: 1, toneMappingAvailable: true },
                  list: true, shown: ["videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                { tag: "content in a stream-only room", set: { streamType: 1, roomMode: 1 }, list: false,
                  shown: ["videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                { tag: "content detached", set: { streamType: 1, isDetached: true }, list: false,
                  shown: ["videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                { tag: "video outside the strip", set: { isVideoVisible: false }, list: false,
                  shown: ["pinItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                { tag: "moderator on a camera",
                  set: { roomAccess: { userCanKickFromRoom: true, userCanMuteAll: true, userCanAttachDevice: true } },
                  list: false,
                  shown: ["pinItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem", "separator", "muteItem",
                          "removeItem"] },
                { tag: "moderator on a viewer",
                  set: { isPublisher: false,
                         roomAccess: { userCanKickFromRoom: true, userCanMuteAll: true, userCanAttachDevice: true } },
                  list: false, shown: ["removeItem"] },
                { tag: "Apple TV with kick and attach",
                  set: { streamType: 2,
                         roomAccess: { userCanKickFromRoom: true, userCanMuteAll: false, userCanAttachDevice: true } },
                  list: false,
                  shown: ["popOutItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem", "appleTVItem",
                          "separator", "removeItem"] },
                // The user's own screen share: never pinned or removed, popped out only from a docked
                // conference tile, tone mapping only when its video offers it.
                { tag: "own screen share with moderator rights",
                  set: { streamDirection: 0, streamType: 1,
                         roomAccess: { userCanKickFromRoom: true, userCanMuteAll: true, userCanAttachDevice: false } },
                  list: false, shown: ["popOutItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                { tag: "own screen share in a stream-only room", set: { streamDirection: 0, streamType: 1, roomMode: 1 },
                  list: false, shown: ["videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                { tag: "own screen share detached", set: { streamDirection: 0, streamType: 1, isDetached: true },
                  list: false, shown: ["videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
                // An Apple TV that does not publish: in the list removal alone, with no separator above it; in a
                // tile popping out as well, the separator between.
                { tag: "silent Apple TV in the participant list",
                  set: { streamType: 2, isPublisher: false,
                         roomAccess: { userCanKickFromRoom: true, userCanMuteAll: false, userCanAttachDevice: false } },
                  list: true, shown: ["removeItem"] },
                { tag: "silent Apple TV in a tile",
                  set: { streamType: 2, isPublisher: false,
                         roomAccess: { userCanKickFromRoom: true, userCanMuteAll: false, userCanAttachDevice: false } },
                  list: false, shown: ["popOutItem", "separator", "removeItem"] },
                { tag: "no room access", set: { roomAccess: null }, list: false,
                  shown: ["pinItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem"] },
            ]
        }

        function test_visibility(data) {
            const controller = createTemporaryObject(controllerComponent, this, data.set)
            const menu = createTemporaryObject(menuComponent, scene,
                                               { streamMenuController: controller, participantListStream: data.list })
            for (const name of all)
                compare(find(menu, name).visible, data.shown.indexOf(name) >= 0, name)
        }

        function test_noController() {
            const menu = createTemporaryObject(menuComponent, scene)
            for (const name of all)
                verify(!find(menu, name).visible, name)
        }

        function test_actionsReadTheControllerAndClose() {
            const controller = createTemporaryObject(controllerComponent, this,
                { roomAccess: { userCanKickFromRoom: true, userCanMuteAll: true, userCanAttachDevice: false } })
            const menu = createTemporaryObject(menuComponent, scene, { streamMenuController: controller })
            const closed = createTemporaryObject(signalSpyComponent, this, { target: menu, signalName: "closed" })
            const remove = createTemporaryObject(signalSpyComponent, this,
                                                 { target: menu, signalName: "showRemoveFromRoomPopup" })
            compare(find(menu, "pinItem").text, "Pin thumbnail")
            find(menu, "pinItem").clicked(true)
            verify(controller.isPinned)
            compare(find(menu, "pinItem").text, "Unpin thumbnail")
            find(menu, "videoItem").clicked(false)
            verify(!controller.videoDisplayEnabled)
            compare(find(menu, "videoItem").text, "Show video")
            find(menu, "muteItem").clicked(true)
            compare(controller.muted, 1)
            find(menu, "removeItem").clicked(true)
            compare(remove.count, 1)
            compare(closed.count, 4)
        }

        function icon(row) {
            for (let i = 0; i < row.contentItem.children.length; ++i)
                if (row.contentItem.children[i].objectName === "rowIcon")
                    return row.contentItem.children[i]
            return null
        }

        // Each row shows the icon of what it does: the pin's icon turns to un-pin once pinned, a shown
        // video's to the crossed camera, playing audio's to the speaker off; the warnings are tinted.
        function test_rowsShowTheIconOfTheirAction() {
            const controller = createTemporaryObject(controllerComponent, this,
                { roomAccess: { userCanKickFromRoom: true, userCanMuteAll: true, userCanAttachDevice: false } })
            const menu = createTemporaryObject(menuComponent, scene, { streamMenuController: controller })
            compare(icon(find(menu, "pinItem")).source, IconSources.filled.pin)
            controller.isPinned = true
            compare(icon(find(menu, "pinItem")).source, IconSources.filled.un_pin)
            compare(icon(find(menu, "videoItem")).source, IconSources.filled.camera_crossed)
            controller.videoDisplayEnabled = false
            compare(icon(find(menu, "videoItem")).source, IconSources.filled.camera)
            compare(icon(find(menu, "audioItem")).source, IconSources.filled.speaker_04)
            compare(icon(find(menu, "mixAudioItem")).source, IconSources.filled.audio_mixer)
            compare(icon(find(menu, "removeItem")).source, IconSources.filled.stop)
            verify(Qt.colorEqual(icon(find(menu, "muteItem")).color, Colors.system_warning_4))
            for (const name of ["pinItem", "videoItem", "audioItem", "mixAudioItem", "decklinkItem", "muteItem", "removeItem"])
                verify(icon(find(menu, name)).visible, name)
        }

        Component {
            id: signalSpyComponent
            SignalSpy {}
        }
    }
}
