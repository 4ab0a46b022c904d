import QtQuick
import QtQuick.Controls
import QtTest
import gui

// The tool bar's Draw button over a controller of the test's own: enabled only while the room allows
// drawing and the user is not a viewer; a click opens or closes the panel by its new state; the host
// releases it; hovering it while the room has drawing off says why. The module's popup closer.
Item {
    id: liveRoom
    width: 900
    height: 300

    Item {
        id: recorder
        property var roomAccess: null
        property int roomMode: Types.RoomMode.Conference
        property bool isThumbnailsClosed: false
    }

    QtObject {
        id: drawingsOn
        property bool isRoomDrawingsEnabled: true
    }

    QtObject {
        id: drawingsOff
        property bool isRoomDrawingsEnabled: false
    }

    Component {
        id: barComponent
        HVToolBar {
            y: 200
            controller: recorder
        }
    }

    SignalSpy {
        id: opened
        signalName: "openDrawSidePanel"
    }

    // The module's popup closer: an open popup goes at its tick, a closed one stays closed.
    Popup {
        id: closedByTimer
        width: 50
        height: 50
    }
    TestCase {
        name: "HVTimer"
        when: windowShown

        function test_itClosesItsOpenPopupAtEachTick() {
            const timer = createTemporaryQmlObject("import gui; HVTimer {}", liveRoom)
            compare(timer.interval, 4000)
            verify(timer.running)
            verify(timer.repeat)
            timer.interval = 50
            timer.popup = closedByTimer
            closedByTimer.open()
            tryCompare(closedByTimer, "opened", true)
            tryCompare(closedByTimer, "opened", false, 2000)
            wait(120)
            compare(closedByTimer.opened, false)
        }
    }

    TestCase {
        name: "HVToolBar"
        when: windowShown

        property var bar
        property var button

        function init() {
            recorder.roomAccess = null
            recorder.roomMode = Types.RoomMode.Conference
            recorder.isThumbnailsClosed = false
            bar = createTemporaryObject(barComponent, liveRoom)
            verify(bar)
            opened.clear()
            opened.target = bar
            button = findChild(bar, "drawButton")
            verify(button)
            waitForRendering(bar)
        }

        function test_drawButtonIsEnabledOnlyWhereDrawingIsAllowed_data() {
            return [
                { tag: "no rights yet", access: null, mode: Types.RoomMode.Conference, disabled: true },
                { tag: "drawing on", access: drawingsOn, mode: Types.RoomMode.Conference, disabled: false },
                { tag: "drawing off", access: drawingsOff, mode: Types.RoomMode.Conference, disabled: true },
                { tag: "viewer", access: drawingsOn, mode: Types.RoomMode.ViewOnly, disabled: true },
                { tag: "recording", access: drawingsOn, mode: Types.RoomMode.Recording, disabled: false }
            ]
        }

        function test_drawButtonIsEnabledOnlyWhereDrawingIsAllowed(data) {
            recorder.roomAccess = data.access
            recorder.roomMode = data.mode
            compare(button.disabled, data.disabled)
            compare(button.buttonText, "Draw")
            mouseClick(button)
            compare(opened.count, data.disabled ? 0 : 1)
            compare(button.buttonDown, !data.disabled)
        }

        function test_clicksOpenAndCloseThePanelAndTheHostReleasesTheButton() {
            recorder.roomAccess = drawingsOn
            mouseClick(button)
            mouseClick(button)
            mouseClick(button)
            compare(opened.count, 3)
            compare(opened.signalArguments.map(function(args) { return args[0] }), [true, false, true])
            bar.untoggleDrawToolButton()
            compare(button.buttonDown, false)
            compare(opened.count, 3, "releasing the button does not ask the panel again")
        }

        function test_hoverTellsWhyDrawingIsOff_data() {
            return [
                { tag: "drawing off", access: drawingsOff, mode: Types.RoomMode.Conference, tooltip: true },
                { tag: "no rights yet", access: null, mode: Types.RoomMode.Conference, tooltip: true },
                { tag: "viewer with drawing on", access: drawingsOn, mode: Types.RoomMode.ViewOnly, tooltip: false },
                { tag: "drawing on", access: drawingsOn, mode: Types.RoomMode.Conference, tooltip: false }
            ]
        }

        function test_hoverTellsWhyDrawingIsOff(data) {
            recorder.roomAccess = data.access
            recorder.roomMode = data.mode
            const tooltip = findChild(bar, "drawDisabledTooltip")
            verify(tooltip)
            mouseMove(button, button.width / 2, button.height / 2)
            if (data.tooltip) {
                tryCompare(tooltip, "opened", true)
                compare(tooltip.text, "Your room admin has disabled drawings")
                compare(tooltip.parent, button)
                compare(tooltip.y + tooltip.implicitHeight, -7, "7 above the button")
            } else {
                compare(tooltip.opened, false)
            }
            mouseMove(liveRoom, 10, 10)
        }

        // After the thumbnails card is closed the people menu is the way back to it: its row reads
        // whole inside the menu, as a menu's does, not cut at the menu's edge.
        function test_peopleMenuShowsItsWholeRow_data() {
            return [
                { tag: "closed", closed: true, text: "Show webcams" },
                { tag: "shown", closed: false, text: "Hide webcams" }
            ]
        }

        function test_peopleMenuShowsItsWholeRow(data) {
            recorder.isThumbnailsClosed = data.closed
            const people = findChild(bar, "peopleButton")
            const menu = findChild(bar, "peopleMenu")
            verify(people && menu)
            mouseMove(people, people.width / 2, people.height / 2)
            tryCompare(menu, "opened", true)
            const row = findChild(menu.contentItem, "webcamsRow")
            verify(row)
            const text = findChild(row, "rowText")
            compare(text.text, data.text)
            const right = text.mapToItem(menu.contentItem, text.width, 0).x
            verify(right <= menu.contentItem.width - 6,
                   "the text ends at " + right + " in a menu " + menu.contentItem.width + " wide")
            mouseMove(liveRoom, 10, 10)
            tryCompare(menu, "opened", false, 4000)
        }
    }
}
