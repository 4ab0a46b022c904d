import QtQuick
import QtTest
import gui

// The stream-only bar over a controller of the test's own: it hides once the pointer rests, comes
// back on movement, stays while the bar or the play bar is hovered, also after the play bar let go
// of it; a running source without parallel streams shows its button checked and a click stops it;
// the editor buttons follow the room's features.
Item {
    id: root
    width: 1280
    height: 400

    QtObject {
        id: access
        property bool isParallelStreamsEnabled: false
        property bool isOVLAvidEnabled: true
        property bool isOVLPremiereProEnabled: false
    }

    QtObject {
        id: fake
        property var roomAccess: access
        property bool ovlEnabled: true
        property bool elgatoEnabled: false
        property bool isCapturingNDI: false
        property bool isCapturingOVL: false
        property bool isCapturingElgato: false
        property bool isCapturingDeckLink: false
        property bool isCapturingURL: false
        property bool isCapturingFile: false
        property bool isCapturingDevice: false
        property bool isCapturingScreenShare: false
        property var calls: []
        function showNDIStreamModal() { calls.push("showNDIStreamModal") }
        function stopNDIStream() { calls.push("stopNDIStream") }
        function showOVLStreamModal(kind) { calls.push("showOVLStreamModal " + kind) }
        function exitRoom() { calls.push("exitRoom") }
    }

    Component {
        id: barComponent
        ButtonBarStreamOnly {
            width: root.width
            height: 100
            y: 300
            controller: fake
            hideInterval: 300
        }
    }

    TestCase {
        name: "ButtonBarStreamOnly"
        when: windowShown

        property var bar

        function init() {
            mouseMove(root, 640, 10)
            access.isParallelStreamsEnabled = false
            fake.isCapturingNDI = false
            fake.isCapturingOVL = false
            fake.calls = []
            bar = createTemporaryObject(barComponent, root)
            waitForRendering(bar)
        }

        function child(name) {
            const found = findChild(bar, name)
            verify(found, name)
            return found
        }

        function test_hidesWhenThePointerRestsAndComesBack() {
            compare(bar.isHidden, false, "it starts shown")
            tryCompare(bar, "isHidden", true, 1000)
            const strip = child("streamOnlyButtonBar")
            tryCompare(strip, "opacity", 0)
            bar.resetHideTimer()
            compare(bar.isHidden, false)
            tryCompare(bar, "isHidden", true, 1000)
        }

        function test_hoverKeepsItUpAlsoAfterThePlayBarLetGo() {
            const strip = child("streamOnlyButtonBar")
            mouseMove(strip, 300, 40)
            wait(800)
            compare(bar.isHidden, false, "hovered, it stays")
            bar.playBar.lockButtonBar(true)
            bar.playBar.lockButtonBar(false)
            wait(800)
            compare(bar.isHidden, false, "still hovered after the play bar let go")
            mouseMove(root, 640, 10)
            tryCompare(bar, "isHidden", true, 1000)
            // Held by the play bar without the pointer on it.
            bar.playBar.lockButtonBar(true)
            compare(bar.isHidden, false)
            wait(800)
            compare(bar.isHidden, false)
        }

        function test_aRunningSourceIsCheckedAndAClickStopsIt_data() {
            return [
                { tag: "not running", capturing: false, parallel: false, checked: false, call: "showNDIStreamModal" },
                { tag: "running", capturing: true, parallel: false, checked: true, call: "stopNDIStream" },
                { tag: "running with parallel streams", capturing: true, parallel: true, checked: false, call: "showNDIStreamModal" },
            ]
        }

        function test_aRunningSourceIsCheckedAndAClickStopsIt(data) {
            access.isParallelStreamsEnabled = data.parallel
            fake.isCapturingNDI = data.capturing
            const ndi = child("ndiButton")
            compare(ndi.checked, data.checked)
            const background = findChild(ndi, "buttonBackground")
            if (data.checked)
                tryVerify(() => Qt.colorEqual(background.color, "#fc2c03"))
            else
                tryVerify(() => background.color.a === 0)
            mouseClick(ndi)
            compare(fake.calls, [data.call])
        }

        function test_editorButtonsFollowTheRoom() {
            const avid = child("avidButton"), premiere = child("premiereButton")
            compare(avid.disabled, false)
            compare(premiere.disabled, true, "the room lacks the feature")
            compare(premiere.opacity, 0.6)
            fake.isCapturingOVL = true
            compare(avid.disabled, true, "one editor stream at a time")
            access.isParallelStreamsEnabled = true
            compare(avid.disabled, false)
            mouseClick(avid)
            compare(fake.calls, ["showOVLStreamModal 1"])
            mouseClick(child("exitButton"))
            compare(fake.calls, ["showOVLStreamModal 1", "exitRoom"])
        }
    }
}
