import QtQuick
import QtTest
import gui

// The modal dialog: widths, centring, close discipline, background blocking; backdrop and drag handler.
Item {
    id: root
    width: 640
    height: 360

    property int backgroundClicks: 0

    MouseArea {
        anchors.fill: parent
        onClicked: root.backgroundClicks += 1
    }

    Item {
        id: container
        x: 40; y: 30
        width: 400; height: 300
    }

    Component { id: spyComponent; SignalSpy {} }
    Component { id: bodyComponent; Rectangle { implicitWidth: 200; implicitHeight: 80; property int resets: 0 } }
    Component { id: modalComponent; HVModal {} }
    Component {
        id: backdropComponent
        HVBackdrop {
            property int closes: 0
            onClose: closes += 1
            Rectangle {
                id: panel
                objectName: "panel"
                x: 100; y: 100; width: 100; height: 80
                HVDragHandler {}
            }
        }
    }

    function findChild(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "Modal"
        when: windowShown

        function init() { root.backgroundClicks = 0 }

        function test_widths_data() {
            return [
                { tag: "narrow", size: 0, width: 243 },
                { tag: "small", size: 1, width: 314, description: "A description that is much longer than the modal is wide, wrapped at words." },
                { tag: "regular", size: 2, width: 468 },
                { tag: "wide", size: 3, width: 640 },
                { tag: "out of range", size: 9, width: 314 },
                { tag: "auto without body", size: 4, width: 30, description: "Only a description" },
                { tag: "auto with a body", size: 4, width: 230, body: true },
            ]
        }
        function test_widths(data) {
            const modal = createTemporaryObject(modalComponent, root, { modalSize: data.size, description: data.description || "" })
            if (data.body)
                modal.modalBody = bodyComponent
            compare(modal.modalSizeWidth, data.width)
            modal.open()
            tryCompare(modal, "opened", true)
            compare(modal.width, data.width)
            compare(findChild(modal.contentItem, "description").textFormat, Text.PlainText)
            modal.close()
        }

        function test_body_exists_before_opening() {
            const modal = createTemporaryObject(modalComponent, root, { modalBody: bodyComponent })
            verify(modal.bodyItem)
            compare(modal.bodyItem.implicitWidth, 200)
            compare(modal.opened, false)
        }

        function test_recentres_on_its_container() {
            const modal = createTemporaryObject(modalComponent, root, { modalContainer: container, modalSize: 1 })
            modal.open()
            tryCompare(modal, "opened", true)
            compare(modal.x + modal.width / 2, container.x + container.width / 2)
            compare(modal.y + modal.height / 2, container.y + container.height / 2)
            container.width = 300
            container.height = 200
            compare(modal.x + modal.width / 2, container.x + 150)
            compare(modal.y + modal.height / 2, container.y + 100)
            // A modal that grows keeps its centre too.
            container.width = 560
            modal.modalSize = 2
            compare(modal.width, 468)
            compare(modal.x + modal.width / 2, container.x + 280)
            container.width = 400
            container.height = 300
            modal.close()
        }

        function test_centres_in_its_parent() {
            const modal = createTemporaryObject(modalComponent, root, { modalSize: 0 })
            modal.open()
            tryCompare(modal, "opened", true)
            compare(modal.x, (root.width - modal.width) / 2)
            compare(modal.y, (root.height - modal.height) / 2)
            modal.close()
        }

        function test_close_discipline_data() {
            return [
                { tag: "header close", button: "closeButton", signal: "cancel" },
                { tag: "cancel", button: "cancelButton", signal: "cancel" },
                { tag: "confirm", button: "confirmButton", signal: "confirm" },
                { tag: "left action", button: "leftActionButton", signal: "leftAction" },
            ]
        }
        function test_close_discipline(data) {
            const modal = createTemporaryObject(modalComponent, root, { title: "Remove <b>guest</b>?", showCancelButton: true,
                showCustomLeftButton: true, closingDelay: 10 })
            const spy = createTemporaryObject(spyComponent, root, { target: modal, signalName: data.signal })
            modal.open()
            tryCompare(modal, "opened", true)
            compare(findChild(modal.contentItem, "title").text, "Remove <b>guest</b>?")
            compare(findChild(modal.contentItem, "title").textFormat, Text.PlainText)
            mouseClick(findChild(modal.contentItem, data.button))
            compare(spy.count, 1)
            // Neither the button nor the closing check closes it.
            mouseMove(root, 2, 2)
            verify(modal.opened)
            modal.close()
            tryCompare(modal, "visible", false)
        }

        // Escape is the dialog's own way out where it has one (its user then closes it), else it closes.
        function test_escape_data() {
            return [
                { tag: "title with its close", props: { title: "Leave?" }, cancels: 1, closes: false },
                { tag: "cancel button", props: { showCancelButton: true }, cancels: 1, closes: false },
                { tag: "title whose close is off, cancel button", props: { title: "Leave?", closeEnabled: false, showCancelButton: true }, cancels: 1, closes: false },
                { tag: "no way out but to confirm", props: { description: "Done." }, cancels: 0, closes: true },
                { tag: "a disabled cancel only", props: { showCancelButton: true, cancelEnabled: false }, cancels: 0, closes: true },
            ]
        }
        function test_escape(data) {
            const modal = createTemporaryObject(modalComponent, root, data.props)
            const cancels = createTemporaryObject(spyComponent, root, { target: modal, signalName: "cancel" })
            const confirms = createTemporaryObject(spyComponent, root, { target: modal, signalName: "confirm" })
            modal.open()
            tryCompare(modal, "opened", true)
            keyClick(Qt.Key_Escape)
            compare(cancels.count, data.cancels)
            compare(confirms.count, 0)
            if (data.closes)
                tryCompare(modal, "visible", false)
            else
                verify(modal.opened)
            modal.close()
            tryCompare(modal, "visible", false)
        }

        function test_empty_title_hides_the_row() {
            const modal = createTemporaryObject(modalComponent, root)
            modal.open()
            tryCompare(modal, "opened", true)
            compare(findChild(modal.contentItem, "modalHeader").visible, false)
            compare(findChild(modal.contentItem, "confirmButton").visible, true)
            modal.close()
        }

        function test_background_blocking_data() {
            return [
                { tag: "not blocking", block: false, clicks: 1 },
                { tag: "blocking", block: true, clicks: 0 },
            ]
        }
        function test_background_blocking(data) {
            const modal = createTemporaryObject(modalComponent, root, { modalSize: 0, blockBackgroundInteraction: data.block })
            modal.open()
            tryCompare(modal, "opened", true)
            mouseClick(root, 5, 5)
            compare(root.backgroundClicks, data.clicks)
            compare(modal.modal, data.block)
            // A click on the frame between its controls reaches nothing behind.
            mouseClick(modal.contentItem, 5, modal.contentItem.height / 2)
            compare(root.backgroundClicks, data.clicks)
            verify(modal.opened)
            modal.close()
            tryCompare(modal, "visible", false)
        }

        function test_frame_drags() {
            const modal = createTemporaryObject(modalComponent, root, { modalSize: 0 })
            modal.open()
            tryCompare(modal, "opened", true)
            const frame = modal.contentItem
            const before = frame.x
            mouseDrag(frame, 5, 40, 30, 10)
            verify(frame.x > before)
            modal.close()
        }

        function test_backdrop() {
            const backdrop = createTemporaryObject(backdropComponent, root)
            mouseClick(findChild(backdrop, "panel"))
            compare(backdrop.closes, 0)
            mouseClick(backdrop, 10, 10)
            compare(backdrop.closes, 1)
            backdrop.enabled = false
            mouseClick(backdrop, 10, 10)
            compare(backdrop.closes, 1)
        }

        function test_drag_handler_moves_its_parent() {
            const backdrop = createTemporaryObject(backdropComponent, root)
            const panel = findChild(backdrop, "panel")
            // Pressed on the panel, moved in the backdrop's coordinates, which stay put.
            mouseDrag(backdrop, 110, 110, 40, 20)
            // It follows the pointer (less the drag's start distance): right and down.
            verify(panel.x > 120, panel.x)
            verify(panel.y > 105, panel.y)
            compare(backdrop.closes, 0)
        }
    }
}
