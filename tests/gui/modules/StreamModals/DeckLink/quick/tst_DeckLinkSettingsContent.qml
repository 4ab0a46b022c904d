import QtQuick
import QtTest
import gui

// The card input form over its real settings controller, the cards the loopback driver's: the
// selectors without and with a card, the settings row and its hiding, a card in use listed but not
// pickable, the channel-order note for 5.1 and 7.1 only, and the custom colour row.
Item {
    id: stage
    width: 520
    height: 900

    Component {
        id: pageComponent
        Item {
            property alias controller: settings
            property alias form: content
            width: 500
            height: 880
            DeckLinkSettingsController { id: settings }
            DeckLinkSettingsContent {
                id: content
                width: parent.width
                deckLinkSettingsController: settings
            }
        }
    }

    TestCase {
        name: "DeckLinkSettingsContent"
        when: windowShown

        readonly property var cardSelectors: ["typeComboBox", "displayModeComboBox", "pixelFormatComboBox",
                                              "videoLevelsComboBox", "predefinedColorCodePointsComboBox",
                                              "audioChannelComboBox"]

        function init() {
            verify(loopbackCards.reset(), "the loopback card driver did not load")
        }

        // The form made, then its controller started, as the dialogs do.
        function makePage(hideImportExport) {
            const page = createTemporaryObject(pageComponent, stage)
            page.form.hideImportExport = !!hideImportExport
            loopbackCards.startController(page.controller)
            return page
        }
        function part(page, name) {
            const item = findChild(page.form, name)
            verify(item, name)
            return item
        }
        function pageWithCard() {
            loopbackCards.addCard("Card A")
            const page = makePage(false)
            tryVerify(() => page.controller.deviceIDSelected !== -1, 5000, "the card never came")
            return page
        }

        SignalSpy {
            id: devicesReady
            signalName: "DevicesReady"
        }

        function test_withoutACardOnlyTheCardListIsEnabled() {
            const page = makePage(false)
            devicesReady.target = page.controller
            devicesReady.clear()
            devicesReady.wait(5000)
            verify(part(page, "deviceComboBox").enabled)
            for (const name of cardSelectors)
                verify(!part(page, name).enabled, name)
            verify(!part(page, "settingsHeader").visible)
            verify(!part(page, "loadSettings").visible)
        }

        function test_withACard_data() {
            return [
                { tag: "settings row shown", hide: false },
                { tag: "import and export hidden", hide: true },
            ]
        }
        function test_withACard(data) {
            loopbackCards.addCard("Card A")
            const page = makePage(data.hide)
            tryVerify(() => page.controller.deviceIDSelected !== -1, 5000, "the card never came")
            compare(part(page, "deviceComboBox").displayText, "Card A")
            for (const name of cardSelectors)
                verify(part(page, name).enabled, name)
            compare(part(page, "settingsHeader").visible, !data.hide)
            compare(part(page, "loadSettings").visible, !data.hide)
        }

        // The box's popup open, the entry there once the list made it.
        function openEntry(box, index) {
            box.popup.open()
            tryVerify(() => box.popup.opened)
            tryVerify(() => findChild(box.popup.contentItem, "entry" + index) !== null, 5000, "entry " + index)
            return findChild(box.popup.contentItem, "entry" + index)
        }

        function test_aCardInUseIsListedButNotPickable() {
            loopbackCards.setCaptureBusy(loopbackCards.addCard("Card A"))
            loopbackCards.addCard("Card B")
            const page = makePage(false)
            tryVerify(() => page.controller.deviceList.length === 2, 5000)
            const box = part(page, "deviceComboBox")
            tryCompare(box, "displayText", "Card B")
            const chosen = page.controller.deviceIDSelected
            const busy = openEntry(box, 0)
            compare(findChild(busy, "entryLabel").text, "Card A (in use)")
            verify(!busy.enabled)
            mouseClick(busy)
            compare(page.controller.deviceIDSelected, chosen)
            compare(box.displayText, "Card B")
        }

        function test_channelOrderNote_data() {
            return [
                { tag: "mono", layout: 1, shown: false },
                { tag: "stereo", layout: 2, shown: false },
                { tag: "5.1", layout: 6, shown: true },
                { tag: "7.1", layout: 8, shown: true },
            ]
        }
        function test_channelOrderNote(data) {
            const page = pageWithCard()
            page.controller.audioChannelLayoutSelected = data.layout
            compare(part(page, "audioChannelComboBox").currentValue, data.layout)
            compare(part(page, "smpteNotice").visible, data.shown)
        }

        // Picks the entry of that name from the box's popup, as a person does.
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

        function test_theCustomColourRowFollowsThePreset() {
            const page = pageWithCard()
            const presets = part(page, "predefinedColorCodePointsComboBox")
            const row = part(page, "colorCodePointsSettings")
            verify(!row.visible)
            pick(presets, "Custom")
            compare(presets.displayText, "Custom")
            verify(row.visible)
            verify(part(page, "primariesComboBox").enabled)
            verify(part(page, "transferComboBox").enabled)
            pick(presets, "Rec. 709 / Gamma 2.4")
            verify(!row.visible)
        }
    }
}
