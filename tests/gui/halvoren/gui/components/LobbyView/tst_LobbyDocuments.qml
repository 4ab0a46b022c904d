import QtQuick
import QtTest
import gui

// The lobby's documents against a stand-in controller: the head count's and the enter button's texts,
// the button asking once, and the loading screen's messages, bar and glow colours tick by tick.
Item {
    id: root
    width: 1200
    height: 800

    QtObject {
        id: fakeController
        property bool initialized: true
        property int roomMode: Types.RoomMode.Conference
        property string roomName: "Grade"
        property string roomLink: "https://example.test/rooms/h"
        property int participantsNumber: 3
        property bool roomLocked: false
        property var roomAccess: null
        property bool waitingForAccess: false
        property string startError: ""
        property var deviceSettings: null
        property int requests: 0
        function requestEnterRoom() { requests += 1 }
        function backToDashboard() {}
    }

    Component {
        id: lobbyComponent
        Lobby {
            anchors.fill: parent
            controller: fakeController
        }
    }
    Component {
        id: loadingComponent
        LoadingRoom {
            anchors.fill: parent
            controller: fakeController
        }
    }

    TestCase {
        name: "LobbyDocuments"
        when: windowShown

        function test_participantCount_data() {
            return [
                {tag: "none", count: 0, text: "0 participants in the room"},
                {tag: "one", count: 1, text: "1 participant in the room"},
                {tag: "two", count: 2, text: "2 participants in the room"},
                {tag: "many", count: 25, text: "25 participants in the room"},
            ]
        }
        function test_participantCount(data) {
            const lobby = createTemporaryObject(lobbyComponent, root)
            fakeController.participantsNumber = data.count
            compare(findChild(lobby, "lobbyParticipants").text, data.text)
        }

        function test_enterTexts_data() {
            const no = {userCanJoinRoom: false}
            const yes = {userCanJoinRoom: true}
            return [
                {tag: "open", locked: false, access: no, waiting: false, viewer: false,
                 before: "Enter room", after: "Enter room"},
                {tag: "open, viewer", locked: false, access: no, waiting: false, viewer: true,
                 before: "Enter room as a viewer", after: "Enter room as a viewer"},
                {tag: "locked, may not join", locked: true, access: no, waiting: false, viewer: false,
                 before: "Request to enter room", after: "Enter room"},
                {tag: "locked, no rights at all", locked: true, access: null, waiting: false, viewer: false,
                 before: "Request to enter room", after: "Enter room"},
                {tag: "locked, waiting", locked: true, access: no, waiting: true, viewer: false,
                 before: "Request to enter room", after: "Waiting for the host to respond"},
                {tag: "locked, may join", locked: true, access: yes, waiting: false, viewer: false,
                 before: "Enter room", after: "Enter room"},
            ]
        }
        function test_enterTexts(data) {
            const lobby = createTemporaryObject(lobbyComponent, root)
            const texts = lobby.enterTexts(data.locked, data.access, data.waiting, data.viewer)
            compare(texts.actionText, data.before)
            compare(texts.actionTextClicked, data.after)
        }

        function test_theButtonAsksOnce() {
            fakeController.requests = 0
            const lobby = createTemporaryObject(lobbyComponent, root)
            const button = findChild(lobby, "enterRoomButton")
            tryCompare(button, "visible", true)
            mouseClick(button)
            mouseClick(button)
            compare(fakeController.requests, 1)
            compare(button.clicked, true)
        }

        function test_viewOnlyShowsTheTheaterPill() {
            const lobby = createTemporaryObject(lobbyComponent, root)
            const pill = findChild(lobby, "theaterModePill")
            compare(pill.visible, false)
            fakeController.roomMode = Types.RoomMode.ViewOnly
            compare(pill.visible, true)
            fakeController.roomMode = Types.RoomMode.Conference
        }

        // The loading screen driven tick by tick (its timers stopped).
        function stopped() {
            const loading = createTemporaryObject(loadingComponent, root)
            findChild(loading, "barTimer").running = false
            findChild(loading, "messageTimer").running = false
            return loading
        }

        function test_messages() {
            const loading = stopped()
            const message = findChild(loading, "loadingMessage")
            const shown = [message.text]
            for (let i = 0; i < 5; ++i) {
                loading.messageTick()
                shown.push(message.text)
            }
            compare(shown, ["Welcome! We are starting up your room.",
                            "Thanks for waiting, your room is loading.",
                            "Almost there! We\u2019re getting your room ready.",
                            "Your room will be available in a moment.",
                            "Your room will be available in a moment.",
                            "Your room will be available in a moment."])
        }

        function test_barWidthAfterTicks_data() {
            return [
                {tag: "1", ticks: 1, width: 6, oscillate: false},
                {tag: "40", ticks: 40, width: 240, oscillate: false},
                {tag: "80", ticks: 80, width: 480, oscillate: false},
                {tag: "81", ticks: 81, width: 480, oscillate: true},
            ]
        }
        function test_barWidthAfterTicks(data) {
            const loading = stopped()
            const bar = findChild(loading, "loadingProgressBar")
            for (let i = 0; i < data.ticks; ++i)
                loading.barTick()
            compare(bar.width, data.width)
            compare(loading.oscillate, data.oscillate)
        }

        function test_theGlowSweepsBackAndForth() {
            const loading = stopped()
            const guide = findChild(loading, "loadingGlowGuide")
            for (let i = 0; i < 81; ++i)
                loading.barTick()
            // From the right end leftwards, 6 pixels a tick, turning at the left end.
            loading.barTick()
            compare(guide.anchors.leftMargin, 474)
            for (let i = 0; i < 79; ++i)
                loading.barTick()
            compare(guide.anchors.leftMargin, 0)
            compare(loading.toTheRight, false)
            loading.barTick()
            compare(loading.toTheRight, true)
            compare(guide.anchors.leftMargin, 6)
        }

        function test_gradientColours_data() {
            return [
                {tag: "start", position: 0, rgb: [255, 107, 0]},
                {tag: "halfway to the second stop", position: 0.175, rgb: [255, 53.5, 107]},
                {tag: "second stop", position: 0.35, rgb: [255, 0, 214]},
                {tag: "third stop", position: 0.63, rgb: [82, 0, 255]},
                {tag: "last stop", position: 0.95, rgb: [0, 102, 255]},
            ]
        }
        function test_gradientColours(data) {
            const loading = stopped()
            for (let i = 0; i < 81; ++i)
                loading.barTick()
            const colour = loading.gradientColorAt(data.position)
            fuzzyCompare(colour.r * 255, data.rgb[0], 0.6)
            fuzzyCompare(colour.g * 255, data.rgb[1], 0.6)
            fuzzyCompare(colour.b * 255, data.rgb[2], 0.6)
            compare(colour.a, 1)
        }

        function test_beyondTheLastStopTheGlowKeepsItsColour() {
            const loading = stopped()
            for (let i = 0; i < 81; ++i)
                loading.barTick()
            const glow = findChild(loading, "loadingGlow")
            const kept = glow.color
            verify(Qt.colorEqual(loading.gradientColorAt(0.99), kept))
        }
    }
}
