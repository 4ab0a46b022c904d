import QtQuick
import QtTest
import gui

// The stream's output drop-down: which rows it offers by what the stream and the user's rights allow,
// how they read, what each calls, and that each closes the drop-down.
Item {
    id: scene
    width: 400
    height: 300

    Item {
        id: anchorItem
        x: 150
        y: 20
        width: 32
        height: 32
    }

    Component {
        id: controllerComponent
        QtObject {
            property bool toneMappingAvailable: false
            property bool toneMappingEnabled: true
            property bool isPublisher: true
            property bool isDeckLinkOutputActive: false
            property var roomAccess: ({ userCanAttachDevice: false })
            property int appleTv: 0
            property int started: 0
            property int stopped: 0
            function showAppleTvLoginModal() { appleTv++ }
            function startDeckLinkOutput() { started++ }
            function stopDeckLinkOutput() { stopped++ }
        }
    }

    Component {
        id: dropdownComponent
        StreamOutputDropdown {}
    }

    TestCase {
        name: "StreamOutputDropdown"
        when: windowShown

        function row(dropdown, name) {
            const stack = [dropdown.contentItem]
            while (stack.length > 0) {
                const item = stack.pop()
                if (!item)
                    continue
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i])
                if (item.dropdownItem)
                    stack.push(item.dropdownItem)
            }
            return null
        }

        function opened(set) {
            const controller = createTemporaryObject(controllerComponent, this, set)
            const dropdown = createTemporaryObject(dropdownComponent, anchorItem, { streamController: controller })
            dropdown.open()
            tryVerify(() => dropdown.opened)
            return { controller: controller, dropdown: dropdown }
        }

        function test_rows_data() {
            return [
                { tag: "a camera without rights", set: {},
                  tone: false, appleEnabled: false, deckLink: true, deckLinkText: "Output to DeckLink" },
                { tag: "HDR content, may attach a device",
                  set: { toneMappingAvailable: true, roomAccess: { userCanAttachDevice: true } },
                  tone: true, toneText: "Disable tone mapping", appleEnabled: true, deckLink: true,
                  deckLinkText: "Output to DeckLink" },
                { tag: "tone mapping off", set: { toneMappingAvailable: true, toneMappingEnabled: false },
                  tone: true, toneText: "Enable tone mapping", appleEnabled: false, deckLink: true,
                  deckLinkText: "Output to DeckLink" },
                // The drop-down's stop text is longer than the menu's "Stop DeckLink".
                { tag: "output running", set: { isDeckLinkOutputActive: true },
                  tone: false, appleEnabled: false, deckLink: true, deckLinkText: "Stop DeckLink Output" },
                { tag: "a viewer", set: { isPublisher: false },
                  tone: false, appleEnabled: false, deckLink: false },
                { tag: "no room access", set: { roomAccess: null },
                  tone: false, appleEnabled: false, deckLink: true, deckLinkText: "Output to DeckLink" },
            ]
        }

        function test_rows(data) {
            const made = opened(data.set)
            const tone = row(made.dropdown, "toneMappingRow")
            const apple = row(made.dropdown, "appleTvRow")
            const deckLink = row(made.dropdown, "deckLinkRow")
            verify(tone && apple && deckLink)
            compare(tone.visible, data.tone)
            if (data.tone)
                compare(tone.buttonText, data.toneText)
            verify(apple.visible, "the Apple TV row is always there")
            compare(apple.buttonText, "Output to Apple TV")
            compare(apple.enabled, data.appleEnabled)
            compare(deckLink.visible, data.deckLink)
            if (data.deckLink) {
                compare(deckLink.buttonText, data.deckLinkText)
                verify(Qt.colorEqual(deckLink.buttonColor,
                                     made.controller.isDeckLinkOutputActive ? Colors.system_warning_5 : Colors.text_1))
            }
        }

        function test_eachRowActsAndCloses_data() {
            return [
                { tag: "tone mapping", set: { toneMappingAvailable: true }, row: "toneMappingRow",
                  check: (c) => c.toneMappingEnabled === false },
                { tag: "Apple TV", set: { roomAccess: { userCanAttachDevice: true } }, row: "appleTvRow",
                  check: (c) => c.appleTv === 1 },
                { tag: "start DeckLink", set: {}, row: "deckLinkRow", check: (c) => c.started === 1 && c.stopped === 0 },
                { tag: "stop DeckLink", set: { isDeckLinkOutputActive: true }, row: "deckLinkRow",
                  check: (c) => c.stopped === 1 && c.started === 0 },
            ]
        }

        function test_eachRowActsAndCloses(data) {
            const made = opened(data.set)
            row(made.dropdown, data.row).clicked()
            verify(data.check(made.controller))
            tryVerify(() => !made.dropdown.visible)
        }

        function test_placedBelowItsParent() {
            const made = opened({})
            compare(made.dropdown.y, anchorItem.height)
            compare(made.dropdown.x, 16 - made.dropdown.width / 2)
        }

        function test_withoutAControllerNothingIsOffered() {
            const dropdown = createTemporaryObject(dropdownComponent, anchorItem)
            dropdown.open()
            tryVerify(() => dropdown.opened)
            verify(!row(dropdown, "toneMappingRow").visible)
            verify(!row(dropdown, "appleTvRow").enabled)
            verify(!row(dropdown, "deckLinkRow").visible)
        }
    }
}
