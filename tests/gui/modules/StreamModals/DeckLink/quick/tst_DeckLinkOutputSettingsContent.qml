import QtQuick
import QtTest
import gui

// The card output form over its real settings controller, the cards the loopback driver's: the
// selectors without a card, the card list (a card playing out listed but not pickable, a card
// without an output not listed), and the SDI link box following the connection picked.
Item {
    id: stage
    width: 520
    height: 700

    Component {
        id: pageComponent
        Item {
            property alias controller: settings
            property alias form: content
            width: 500
            height: 680
            DeckLinkOutputSettingsController { id: settings }
            DeckLinkOutputSettingsContent {
                id: content
                width: parent.width
                deckLinkSettingsController: settings
            }
        }
    }

    TestCase {
        name: "DeckLinkOutputSettingsContent"
        when: windowShown

        readonly property var cardSelectors: ["connectionTypeComboBox", "sdiLinkConfigComboBox", "displayModeComboBox",
                                              "videoRangeComboBox", "predefinedColorCodePointsComboBox"]

        function init() {
            verify(loopbackCards.reset(), "the loopback card driver did not load")
        }

        function makePage() {
            const page = createTemporaryObject(pageComponent, stage)
            loopbackCards.startController(page.controller)
            return page
        }
        function part(page, name) {
            const item = findChild(page.form, name)
            verify(item, name)
            return item
        }
        function openEntry(box, index) {
            box.popup.open()
            tryVerify(() => box.popup.opened)
            tryVerify(() => findChild(box.popup.contentItem, "entry" + index) !== null, 5000, "entry " + index)
            return findChild(box.popup.contentItem, "entry" + index)
        }
        function pick(box, name) {
            for (let index = 0; index < box.count; ++index) {
                const entry = openEntry(box, index)
                if (findChild(entry, "entryLabel").text === name) {
                    mouseClick(entry)
                    tryVerify(() => !box.popup.visible)
                    return
                }
            }
            fail("no entry " + name)
        }

        SignalSpy {
            id: devicesReady
            signalName: "DevicesReady"
        }

        function test_withoutACardOnlyTheCardListIsEnabled() {
            const page = makePage()
            devicesReady.target = page.controller
            devicesReady.clear()
            devicesReady.wait(5000)
            verify(part(page, "deviceComboBox").enabled)
            for (const name of cardSelectors)
                verify(!part(page, name).enabled, name)
        }

        function test_theCardListShowsTheCardsThatCanPlayOut() {
            loopbackCards.setPlaybackBusy(loopbackCards.addCard("Busy Out"))
            loopbackCards.addCard("Input Only", true, false)
            loopbackCards.addCard("Free Out")
            const page = makePage()
            const box = part(page, "deviceComboBox")
            tryCompare(box, "displayText", "Free Out")
            compare(box.count, 2)
            const busy = openEntry(box, 0)
            compare(findChild(busy, "entryLabel").text, "Busy Out (in use)")
            verify(!busy.enabled)
            const chosen = page.controller.deviceIDSelected
            mouseClick(busy)
            compare(page.controller.deviceIDSelected, chosen)
            compare(box.displayText, "Free Out")
        }

        function test_theSDILinkBoxFollowsTheConnection() {
            loopbackCards.addCard("Out")
            const page = makePage()
            tryVerify(() => page.controller.deviceIDSelected !== -1, 5000, "the card never came")
            const connection = part(page, "connectionTypeComboBox")
            const link = part(page, "sdiLinkConfigComboBox")
            tryVerify(() => connection.count === 2)
            pick(connection, "HDMI")
            verify(!link.enabled)
            pick(connection, "SDI")
            verify(link.enabled)
            compare(page.controller.connectionTypeSelected, 1)
        }
    }
}
