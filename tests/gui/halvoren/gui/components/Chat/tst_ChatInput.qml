import QtQuick
import QtTest
import gui

// The chat entry: Enter sends, Shift+Enter breaks the line, Escape discards; edit mode's buttons;
// the height rule; the send icon's colour; the draft synchronised without writing back.
Item {
    id: root
    width: 360
    height: 400

    Component {
        id: inputComponent
        HVChatInput { width: 340; y: 300 }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "HVChatInput"
        when: windowShown

        property var input
        property var accepted
        property var cancelled

        function init() {
            input = createTemporaryObject(inputComponent, root)
            accepted = createTemporaryObject(spyComponent, root, { target: input, signalName: "accepted" })
            cancelled = createTemporaryObject(spyComponent, root, { target: input, signalName: "cancelled" })
            input.textArea.forceActiveFocus()
        }

        function test_keys_data() {
            return [
                { tag: "Return sends", key: Qt.Key_Return, modifiers: Qt.NoModifier, accepted: 1, text: "ab" },
                { tag: "keypad Enter sends", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, accepted: 1, text: "ab" },
                { tag: "Control+Return sends", key: Qt.Key_Return, modifiers: Qt.ControlModifier, accepted: 1, text: "ab" },
                { tag: "Shift+Return breaks", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, accepted: 0, text: "a\nb" },
                { tag: "Shift+Enter breaks", key: Qt.Key_Enter, modifiers: Qt.ShiftModifier | Qt.KeypadModifier,
                  accepted: 0, text: "a\nb" },
            ]
        }

        function test_keys(data) {
            input.isEditing = true
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            input.textArea.cursorPosition = 1
            keyClick(data.key, data.modifiers)
            compare(accepted.count, data.accepted)
            compare(input.text, data.text)
            compare(input.isEditing, data.accepted === 0)
        }

        function test_escapeDiscardsAndTakesTheFocus() {
            input.isEditing = true
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Escape)
            compare(cancelled.count, 1)
            verify(!input.textArea.activeFocus)
            verify(!input.isEditing)
        }

        function test_heightRule_data() {
            return [
                { tag: "one line", content: 13, height: 42 },
                { tag: "just under a line and a half", content: 19, height: 42 },
                { tag: "two lines", content: 26, height: 48 },
                { tag: "the most", content: 245, height: 267 },
                { tag: "beyond", content: 600, height: 267 },
            ]
        }

        function test_heightRule(data) {
            compare(input.heightFor(data.content), data.height)
        }

        function test_growsWithItsTextAndScrollsPastTheMost() {
            input.text = "one\ntwo\nthree"
            tryCompare(input, "height", input.textArea.contentHeight + 22)
            input.text = new Array(40).fill("line").join("\n")
            tryCompare(input, "height", 267)
            verify(findChild(input, "chatInputPlaceholder").visible === false)
            input.text = ""
            tryCompare(input, "height", 42)
        }

        function test_sendButtonAndPlaceholder() {
            const send = findChild(input, "sendButton")
            const placeholder = findChild(input, "chatInputPlaceholder")
            verify(placeholder.visible)
            compare(placeholder.text, "Type a message...")
            compare(send.colorNormal, Colors.text_6)
            mouseClick(send)
            compare(accepted.count, 1, "an empty draft is still offered")
            keyClick(Qt.Key_H)
            verify(!placeholder.visible)
            compare(send.colorNormal, Colors.text_1)
        }

        function test_editModeButtons() {
            input.isEditing = true
            verify(!findChild(input, "sendButton").visible)
            verify(findChild(input, "editButtons").visible)
            mouseClick(findChild(input, "confirmButton"))
            compare(accepted.count, 1)
            verify(!input.isEditing)
            input.isEditing = true
            mouseClick(findChild(input, "discardButton"))
            compare(cancelled.count, 1)
            verify(!input.isEditing)
        }

        function test_theSameDraftIsNotWrittenBack() {
            const changes = createTemporaryObject(spyComponent, root, { target: input, signalName: "textChanged" })
            const shown = createTemporaryObject(spyComponent, root, { target: input.textArea, signalName: "textChanged" })
            input.text = "abc"
            compare(changes.count, 1, "no write back from the text area")
            compare(shown.count, 1)
            compare(input.textArea.text, "abc")
            input.text = "abc"
            compare(shown.count, 1, "the text area shows it already")
        }
    }
}
