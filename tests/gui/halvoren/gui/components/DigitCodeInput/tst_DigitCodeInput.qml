import QtQuick
import QtTest
import gui

// The digit-code document as a person types into it: digits fill the boxes in order, the framed box is
// the next one, other keys are ignored, backspace takes the last digit back, and typing into a full
// code starts a new one.
Item {
    id: root
    width: 400
    height: 100

    Component {
        id: inputComponent
        DigitCodeInput {}
    }

    TestCase {
        name: "DigitCodeInput"
        when: windowShown

        function boxes(input) {
            const row = input.children[0]
            const found = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].border !== undefined)
                    found.push(row.children[i])
            }
            return found
        }

        function shown(input) {
            return boxes(input).map(box => box.children[0].text).join("")
        }

        function framed(input) {
            return boxes(input).findIndex(box => Qt.colorEqual(box.border.color, Colors.text_1))
        }

        function test_typing_data() {
            return [
                { tag: "digitsInOrder", keys: "1234", code: "1234", framed: 4 },
                { tag: "lettersIgnored", keys: "1a2b", code: "12", framed: 2 },
                { tag: "backspaceTakesTheLastBack", keys: "123\b", code: "12", framed: 2 },
                { tag: "backspaceOnEmptyDoesNothing", keys: "\b", code: "", framed: 0 },
                { tag: "fullCodeIsFilled", keys: "123456", code: "123456", framed: -1 },
                { tag: "typingIntoAFullCodeStartsAgain", keys: "1234567", code: "7", framed: 1 }
            ]
        }

        function test_typing(data) {
            const input = createTemporaryObject(inputComponent, root)
            verify(input)
            input.forceActiveFocus()
            verify(input.activeFocus)
            for (const key of data.keys) {
                if (key === "\b")
                    keyClick(Qt.Key_Backspace)
                else
                    keyClick(key)
            }
            compare(input.code, data.code)
            compare(shown(input), data.code)
            compare(input.isFilled, data.code.length === 6)
            compare(framed(input), data.framed)
        }

        function test_lengthMakesTheBoxes() {
            const input = createTemporaryObject(inputComponent, root)
            compare(boxes(input).length, 6)
            input.codeLength = 4
            compare(boxes(input).length, 4)
        }
    }
}
