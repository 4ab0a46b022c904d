import QtQuick
import QtQuick.Layouts
import QtTest
import gui

// The settings atoms of the source modals and their frame: the bit rate's commit of typed text, the
// combo box bound to values no entry has, two half-width boxes in a row, and START's order (focus,
// so a typed number is committed, then close, then start).
Item {
    id: scene
    width: 900
    height: 700

    Component {
        id: controllerComponent
        QtObject {
            property int bitRate: 3000
            property int minBitRate: 1000
            property int maxBitRate: 36000
            property int writes: 0
            property bool startStreamEnabled: false
            property var calls: []
            // The modals' rule: a write is clamped into the limits.
            onBitRateChanged: {
                ++writes
                if (bitRate < minBitRate) bitRate = minBitRate
                if (bitRate > maxBitRate) bitRate = maxBitRate
            }
            function closeModal() { calls.push("close:" + bitRate) }
            function execute() { calls.push("execute:" + bitRate) }
            function resetSettings() { calls.push("reset") }
        }
    }
    Component {
        id: bitRateComponent
        HVBitrate {}
    }
    Component {
        id: rowComponent
        RowLayout {
            width: 500
            spacing: 20
            property alias firstBox: leftBox
            property alias secondBox: rightBox
            HVStreamComboBox { id: leftBox; fillHalfWidth: true; model: ["a"] }
            HVStreamComboBox { id: rightBox; fillHalfWidth: true; model: ["b"] }
        }
    }
    Component {
        id: listComponent
        Item {
            property var controller
            property alias box: box
            HVStreamComboBox {
                id: box
                textRole: "name"
                valueRole: "value"
                model: [{ name: "24", value: 24 }, { name: "30", value: 30 }]
                currentIndex: indexOfValue(controller.rate)
            }
        }
    }
    Component {
        id: modalComponent
        Item {
            anchors.fill: parent
            property alias modal: modal
            property alias field: fieldItem
            StreamModal {
                id: modal
                title: "Stream File"
                modalBody: Item {
                    implicitWidth: 400
                    implicitHeight: 100
                }
            }
            HVBitrate {
                id: fieldItem
                y: 600
                minBitRate: 1000
                maxBitRate: 36000
                controller: modal.controller
            }
        }
    }

    TestCase {
        name: "StreamModalAtoms"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findNamed(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function commit(field, text) {
            const input = findNamed(field, "bitRateTextInput")
            input.forceActiveFocus()
            input.text = text
            input.editingFinished()
            return input
        }

        // Typed text, the controller's value before, and what it holds after; the field always shows
        // the held value again. Text that is not a whole number is refused.
        function test_bitRateCommit_data() {
            return [
                { tag: "in range", typed: "5000", before: 3000, held: 5000 },
                { tag: "not rounded to the step", typed: "1234", before: 3000, held: 1234 },
                { tag: "above the top", typed: "50000", before: 36000, held: 36000 },
                { tag: "below the bottom", typed: "-5", before: 3000, held: 1000 },
                { tag: "hexadecimal", typed: "0x7D0", before: 3000, held: 2000 },
                { tag: "a unit after it", typed: "5000 kbps", before: 3000, held: 5000 },
                { tag: "a decimal fraction", typed: "12.7", before: 3000, held: 3000 },
                { tag: "a thousands separator", typed: "36,000", before: 3000, held: 3000 },
                { tag: "an exponent", typed: "2.5e4", before: 3000, held: 3000 },
                { tag: "letters", typed: "abc", before: 3000, held: 3000 },
                { tag: "empty", typed: "", before: 3000, held: 3000 },
            ]
        }
        function test_bitRateCommit(data) {
            const controller = createTemporaryObject(controllerComponent, scene, { bitRate: data.before })
            const field = createTemporaryObject(bitRateComponent, scene,
                                                { controller: controller, minBitRate: 1000, maxBitRate: 36000 })
            const input = commit(field, data.typed)
            compare(controller.bitRate, data.held)
            compare(input.text, String(data.held))
            // Bound again: a change of the controller's own shows at once.
            controller.bitRate = 7000
            compare(input.text, "7000")
            compare(findNamed(field, "bitRateSlider").value, 7000)
        }

        function test_bitRateWithoutController() {
            const field = createTemporaryObject(bitRateComponent, scene)
            compare(findNamed(field, "bitRateTextInput").text, "0")
        }

        function test_halfWidthBoxesShareTheRow() {
            const row = createTemporaryObject(rowComponent, scene)
            waitForRendering(row)
            compare(row.firstBox.width, row.secondBox.width)
            compare(row.firstBox.width + row.secondBox.width + row.spacing, row.width)
        }

        function test_aValueNoEntryHasShowsNoSelection() {
            const holder = createTemporaryObject(listComponent, scene, { controller: { rate: 25 } })
            compare(holder.box.currentIndex, -1)
            holder.controller = { rate: 30 }
            compare(holder.box.currentIndex, 1)
        }

        function test_startCommitsTheTypedBitRateThenClosesThenStarts() {
            const controller = createTemporaryObject(controllerComponent, scene)
            const holder = createTemporaryObject(modalComponent, scene)
            holder.modal.controller = controller
            holder.modal.open()
            tryCompare(holder.modal, "opened", true)
            compare(holder.modal.confirmEnabled, false)
            controller.startStreamEnabled = true
            compare(holder.modal.confirmEnabled, true)
            const input = findNamed(holder.field, "bitRateTextInput")
            input.forceActiveFocus()
            input.text = "4321"
            holder.modal.confirm()
            compare(controller.calls, ["close:4321", "execute:4321"])
            holder.modal.cancel()
            holder.modal.leftAction()
            compare(controller.calls.slice(2), ["close:4321", "reset"])
        }
    }
}
