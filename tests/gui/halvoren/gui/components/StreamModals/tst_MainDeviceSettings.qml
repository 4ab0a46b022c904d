import QtQuick
import QtTest
import gui

// The device settings panel over a handler of the test's own: which parts each layout shows in each
// room mode, the modal's height, the camera quality's label, and the modal's push-to-talk row.
Item {
    id: scene
    width: 1200
    height: 700

    Component {
        id: handlerComponent
        QtObject {
            property bool isModalLayout: false
            property int roomMode: Types.RoomMode.Conference
            property var cameras: []
            property var mics: []
            property var speakers: []
            property int selectedCameraId: -2
            property int selectedMicId: -2
            property int selectedSpeakerId: 0
            property bool isCameraEnabled: true
            property bool isMicEnabled: true
            property bool isSpeakerEnabled: true
            property real micVolume: 0
            property int cameraQuality: 720
            property int backgroundBlur: 0
            property int noiseSuppression: -1
            property bool downmixMultichannelEnabled: true
            property string pushToTalkKey: ""
            property int soundsPlayed: 0
            function playAudioTest() { ++soundsPlayed; return 0 }
            function getKeyName(key) {
                return key === 0 ? "None" : key === Qt.Key_Shift ? "Shift" : key === Qt.Key_Escape ? "Esc"
                     : key === Qt.Key_Space ? "Space" : "Key" + key
            }
            function emitSelectedCameraId() {}
            function emitSelectedMicId() {}
            function emitSelectedSpeakerId() {}
        }
    }
    Component {
        id: panelComponent
        MainDeviceSettings {}
    }
    Component {
        id: modalComponent
        MainDeviceSettingsModal {}
    }

    TestCase {
        name: "MainDeviceSettings"
        when: windowShown

        function named(root, name) {
            return findChildByName(root, name)
        }
        function findChildByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findChildByName(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem) {
                const found = findChildByName(item.contentItem, name)
                if (found)
                    return found
            }
            return null
        }
        function shown(item) {
            return item !== null && item.visible
        }

        function test_layouts_data() {
            const C = Types.RoomMode.Conference, S = Types.RoomMode.StreamOnly, V = Types.RoomMode.ViewOnly,
                  R = Types.RoomMode.Recording
            // preview, microphone, camera, speaker, link, push-to-talk; pickers' enabled state.
            return [
                { tag: "lobby conference", modal: false, mode: C, shown: [1, 1, 1, 1, 1, 0], micEnabled: true },
                { tag: "lobby stream only", modal: false, mode: S, shown: [1, 1, 1, 1, 1, 0], micEnabled: false },
                { tag: "lobby view only", modal: false, mode: V, shown: [0, 0, 0, 1, 0, 0], micEnabled: true },
                { tag: "lobby recording", modal: false, mode: R, shown: [1, 1, 1, 1, 1, 0], micEnabled: true },
                { tag: "modal conference", modal: true, mode: C, shown: [1, 1, 1, 1, 0, 1], micEnabled: true },
                { tag: "modal stream only", modal: true, mode: S, shown: [1, 1, 1, 1, 0, 0], micEnabled: false },
                { tag: "modal view only", modal: true, mode: V, shown: [0, 1, 1, 1, 0, 0], micEnabled: false },
                { tag: "modal recording", modal: true, mode: R, shown: [1, 1, 1, 1, 0, 0], micEnabled: false },
            ]
        }
        function test_layouts(data) {
            const handler = createTemporaryObject(handlerComponent, scene, { isModalLayout: data.modal, roomMode: data.mode })
            const panel = createTemporaryObject(panelComponent, scene, { handler: handler })
            verify(panel)
            const names = ["previewCell", "micComboBoxInput", "cameraComboBox", "speakerComboBox", "roomLinkRow",
                           "pushToTalkRow"]
            for (let i = 0; i < names.length; ++i)
                compare(shown(named(panel, names[i])), data.shown[i] === 1, names[i])
            compare(named(panel, "micComboBoxInput").enabled, data.micEnabled)
            verify(named(panel, "speakerComboBox").enabled, "the speaker can always be changed")
        }

        function test_modalHeight_data() {
            return [ { tag: "conference", mode: Types.RoomMode.Conference, height: 450 },
                     { tag: "view only", mode: Types.RoomMode.ViewOnly, height: 270 } ]
        }
        function test_modalHeight(data) {
            const handler = createTemporaryObject(handlerComponent, scene, { isModalLayout: true, roomMode: data.mode })
            const modal = createTemporaryObject(modalComponent, scene, { handler: handler })
            verify(modal)
            compare(modal.width, 335)
            compare(modal.height, data.height)
        }

        function test_cameraQualityLabel_data() {
            return [ { tag: "480", quality: 480, label: "LOW 480p" }, { tag: "720", quality: 720, label: "MEDIUM 720p" },
                     { tag: "900", quality: 900, label: "MEDIUM 720p" }, { tag: "1080", quality: 1080, label: "HIGH 1080p" } ]
        }
        function test_cameraQualityLabel(data) {
            const handler = createTemporaryObject(handlerComponent, scene, { cameraQuality: data.quality })
            const panel = createTemporaryObject(panelComponent, scene, { handler: handler })
            const label = named(panel, "cameraQualityLabel")
            verify(label)
            compare(label.title, data.label)
        }

        // A second press within the test sound's five seconds plays nothing.
        function test_playSoundOnceInFiveSeconds() {
            const handler = createTemporaryObject(handlerComponent, scene, {})
            const panel = createTemporaryObject(panelComponent, scene, { handler: handler })
            const speaker = named(panel, "speakerComboBox")
            speaker.popup.open()
            tryVerify(() => speaker.popup.opened)
            const pill = findChildByName(speaker.popup.contentItem, "playSoundPill")
                         || findChildByName(speaker.popup.background, "playSoundPill")
                         || findInPopup(speaker.popup, "playSoundPill")
            verify(pill)
            pill.clicked()
            pill.clicked()
            compare(handler.soundsPlayed, 1)
            verify(!pill.clickable, "locked while the sound plays")
            speaker.popup.close()
        }
        function inPopup(popup, name) {
            return findChildByName(popup.contentItem, name) || findChildByName(popup.background, name)
                   || findInPopup(popup, name)
        }
        function findInPopup(popup, name) {
            const items = popup.contentChildren || []
            for (let i = 0; i < items.length; ++i) {
                const found = findChildByName(items[i], name)
                if (found)
                    return found
            }
            return null
        }

        // The lobby's capture in the microphone popup: armed, the popup closed, the next key that
        // reaches the focused picker is the key, the picker not acting on it (Space would open it).
        function test_lobbyPushToTalkKeyWithThePickerFocused_data() {
            return [ { tag: "escape", key: Qt.Key_Escape, name: "ESC" }, { tag: "space", key: Qt.Key_Space, name: "SPACE" },
                     { tag: "shift", key: Qt.Key_Shift, name: "SHIFT" } ]
        }
        function test_lobbyPushToTalkKeyWithThePickerFocused(data) {
            const handler = createTemporaryObject(handlerComponent, scene, {})
            const panel = createTemporaryObject(panelComponent, scene, { handler: handler })
            const picker = named(panel, "micComboBoxInput")
            verify(picker)
            picker.popup.open()
            tryVerify(() => picker.popup.opened)
            const reset = inPopup(picker.popup, "pushToTalkResetPill")
            const display = inPopup(picker.popup, "pushToTalkKeyText")
            verify(reset && display)
            reset.clicked()
            compare(display.text, "HOLD DOWN ANY KEY")
            picker.popup.close()
            tryVerify(() => !picker.popup.visible)
            picker.forceActiveFocus()
            verify(picker.activeFocus)
            keyClick(data.key)
            compare(handler.pushToTalkKey, String(data.key))
            compare(display.text, data.name)
            verify(!picker.popup.visible, "the picker did not act on the key")
            // Disarmed: the next key is the picker's own again.
            keyClick(Qt.Key_A)
            compare(handler.pushToTalkKey, String(data.key))
        }

        function test_pushToTalkRow() {
            const handler = createTemporaryObject(handlerComponent, scene, { isModalLayout: true })
            const panel = createTemporaryObject(panelComponent, scene, { handler: handler })
            const label = named(panel, "pushToTalkLabel")
            const reset = named(panel, "pushToTalkResetPill")
            const keyPill = named(panel, "pushToTalkKeyPill")
            verify(label && reset && keyPill)
            compare(label.text, "Push-to-talk")
            compare(keyPill.title, "NONE")

            // Armed, the next key is taken, modifiers too.
            reset.clicked()
            compare(label.text, "Hold down any key")
            verify(label.activeFocus)
            keyClick(Qt.Key_Shift)
            compare(handler.pushToTalkKey, String(Qt.Key_Shift))
            compare(label.text, "Key Shift successfully set")
            verify(!keyPill.visible)
            tryCompare(label, "text", "Push-to-talk", 4000)
            verify(keyPill.visible)
            compare(keyPill.title, "SHIFT")

            // Reset twice without a key clears it.
            reset.clicked()
            reset.clicked()
            compare(handler.pushToTalkKey, "")
            compare(label.text, "Push-to-talk disabled")
            tryCompare(label, "text", "Push-to-talk", 4000)
            compare(keyPill.title, "NONE")
        }
    }
}
