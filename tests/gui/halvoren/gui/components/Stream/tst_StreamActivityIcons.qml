import QtQuick
import QtTest
import gui

// The activity discs by stream state, host and overlay over the edge rows, and the local mixer:
// what a drag writes, what it does not write back, and its state without a controller.
Item {
    id: scene
    width: 400
    height: 300

    Component {
        id: controllerComponent
        QtObject {
            property string name: "Alice"
            property int streamType: 0
            property int streamDirection: 1
            property bool isLocalParticipant: false
            property bool isActiveSpeaker: false
            property bool isPinned: false
            property bool isPoppedOut: false
            property bool audioCaptureEnabled: true
            property bool hasAudioSource: true
            property bool videoCaptureEnabled: true
            property bool videoRenderEnabled: true
            property bool hasVideoSource: true
            property bool audioPlaybackEnabled: true
            property bool hasAudioPlaybackDevice: true
            property bool localSoundMixed: false
            property real playbackVolume: 1.0
            property real maxAudioPlaybackVolume: 1.0
            property var written: []
            onPlaybackVolumeChanged: written.push(playbackVolume)
        }
    }

    Component {
        id: iconsComponent
        StreamActivityIcons {
            width: 300
        }
    }

    Component {
        id: mixerComponent
        StreamLocalAudioMixer {}
    }

    TestCase {
        name: "StreamActivityIcons"
        when: windowShown

        readonly property var all: ["mutedIcon", "activeSpeakerIcon", "pinnedIcon", "videoOffIcon", "soundOffIcon",
                                    "mixedSoundIcon"]

        function find(row, name) {
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i].objectName === name)
                    return row.children[i]
            return null
        }

        function test_discs_data() {
            return [
                { tag: "remote, quiet, overlay hidden", set: {}, overlay: false, shown: [] },
                { tag: "remote who muted: red disc even with the overlay hidden", set: { audioCaptureEnabled: false },
                  overlay: false, shown: ["mutedIcon"] },
                { tag: "remote active speaker", set: { isActiveSpeaker: true }, overlay: false,
                  shown: ["activeSpeakerIcon"] },
                { tag: "own camera with everything off",
                  set: { isLocalParticipant: true, streamDirection: 0, hasAudioSource: false, isActiveSpeaker: true,
                         hasVideoSource: false, audioPlaybackEnabled: false, localSoundMixed: true },
                  overlay: true, shown: ["mutedIcon", "videoOffIcon"] },
                { tag: "pinned incoming, overlay shown", set: { isPinned: true }, overlay: true, shown: ["pinnedIcon"] },
                { tag: "pinned incoming, overlay hidden", set: { isPinned: true }, overlay: false, shown: [] },
                { tag: "pinned outgoing", set: { isPinned: true, streamDirection: 0 }, overlay: true, shown: [] },
                { tag: "video not rendered", set: { videoRenderEnabled: false }, overlay: true,
                  shown: ["videoOffIcon"] },
                { tag: "sound off", set: { audioPlaybackEnabled: false }, overlay: true, shown: ["soundOffIcon"] },
                { tag: "no speaker to play it", set: { hasAudioPlaybackDevice: false }, overlay: true,
                  shown: ["soundOffIcon"] },
                { tag: "popped out: no sound-off disc", set: { audioPlaybackEnabled: false, isPoppedOut: true },
                  overlay: true, shown: [] },
                { tag: "locally mixed", set: { localSoundMixed: true }, overlay: true, shown: ["mixedSoundIcon"] },
                { tag: "a device stream is never mixed", set: { localSoundMixed: true, streamType: 5 }, overlay: true,
                  shown: [] },
                { tag: "participant list: no muted disc", set: { audioCaptureEnabled: false, isActiveSpeaker: true },
                  overlay: true, list: true, shown: ["activeSpeakerIcon"] },
                { tag: "no controller", set: null, overlay: true, shown: [] },
            ]
        }

        function test_discs(data) {
            let controller = null
            if (data.set !== null) {
                controller = createTemporaryObject(controllerComponent, scene)
                for (const key in data.set)
                    controller[key] = data.set[key]
            }
            const row = createTemporaryObject(iconsComponent, scene, {
                overlayVisible: data.overlay, participantListStream: !!data.list })
            if (controller)
                row.streamController = controller
            for (const name of all)
                compare(find(row, name).visible, data.shown.indexOf(name) !== -1, name)
            compare(find(row, "spacer").visible, !data.list)
        }

        function test_mixer_without_controller() {
            const mixer = createTemporaryObject(mixerComponent, scene)
            const label = findChild(mixer, "mixerName")
            compare(label.text, "TEST's volume")
            const slider = findChild(mixer, "mixerSlider")
            compare(slider.from, 0)
            compare(slider.to, 0)
            compare(slider.value, 0)
            compare(String(findChild(mixer, "mixerSpeaker").source), String(IconSources.filled.speaker_04))
        }

        function test_mixer_drag_writes_and_echo_does_not() {
            const controller = createTemporaryObject(controllerComponent, scene)
            const mixer = createTemporaryObject(mixerComponent, scene, { streamControllerItem: controller, width: 243 })
            const slider = findChild(mixer, "mixerSlider")
            waitForRendering(mixer)
            compare(slider.to, 1.0)
            compare(slider.value, 1.0)

            // From the right end to the left end.
            const y = slider.height / 2
            mousePress(slider, slider.width - 1, y)
            for (let x = slider.width - 1; x >= 0; x -= 10)
                mouseMove(slider, x, y, -1, Qt.LeftButton)
            mouseMove(slider, 0, y, -1, Qt.LeftButton)
            const writes = controller.written.length
            verify(writes > 5, "a continuous series: " + writes)
            compare(controller.playbackVolume, 0)
            mouseRelease(slider, 0, y)
            compare(controller.written.length, writes)
            compare(String(findChild(mixer, "mixerSpeaker").source), String(IconSources.filled.speaker_04))

            // Changed elsewhere: the handle follows and nothing is written back.
            controller.playbackVolume = 0.5
            compare(slider.value, 0.5)
            compare(controller.written.length, writes + 1)
            compare(String(findChild(mixer, "mixerSpeaker").source), String(IconSources.filled.speaker_03))
        }

        function test_mixer_own_stream_range() {
            const controller = createTemporaryObject(controllerComponent, scene, {
                maxAudioPlaybackVolume: 0.75, playbackVolume: 0.75, isLocalParticipant: true })
            const mixer = createTemporaryObject(mixerComponent, scene, { streamControllerItem: controller })
            const slider = findChild(mixer, "mixerSlider")
            compare(slider.to, 0.75)
            compare(slider.value, 0.75)
        }

        function test_mixer_long_name_has_tooltip_data() {
            return [
                { tag: "short", name: "Al", cut: false },
                { tag: "long", name: "Alexandra Konstantinopoulou-Wetherby of Grading Suite Three", cut: true },
            ]
        }

        function test_mixer_long_name_has_tooltip(data) {
            const controller = createTemporaryObject(controllerComponent, scene, { name: data.name })
            const mixer = createTemporaryObject(mixerComponent, scene, { streamControllerItem: controller })
            const label = findChild(mixer, "mixerName")
            verify(label.width <= 180)
            compare(findChild(mixer, "mixerNameHover").enabled, data.cut)
            compare(label.truncated, data.cut)
        }

        function test_mixer_close() {
            const mixer = createTemporaryObject(mixerComponent, scene)
            const spy = createTemporaryObject(spyComponent, scene, { target: mixer, signalName: "closed" })
            mouseClick(findChild(mixer, "mixerCloseButton"))
            compare(spy.count, 1)
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
