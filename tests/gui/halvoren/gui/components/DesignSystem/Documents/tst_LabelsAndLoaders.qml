import QtQuick
import QtQuick.Window
import QtTest
import gui

// Labels and their tooltip, the floating label, the link input, the text button, the title layout,
// the loader and the one-line tooltip popup.
Item {
    id: root
    width: 640
    height: 360

    Component { id: spyComponent; SignalSpy {} }
    Component { id: labelComponent; HVLabel { x: 10; y: 10; width: 60; height: 20 } }
    Component { id: floatingComponent; HVFloatingLabel { x: 10; y: 60; width: 300; placehoder: "Display name" } }
    Component {
        id: linkComponent
        HVLinkInput {
            x: 10; y: 200; width: 400
            property var opened: []
            onOpenLink: function(link) { opened = opened.concat([link]) }
        }
    }
    Component { id: textButtonComponent; HVTextButton { x: 10; y: 10; text: "Forgot?" } }
    Component { id: titleComponent; HVTitleColumnLayout { width: 200; title: "Room"; content: Text { text: "inside" } } }
    Component { id: itemLoaderComponent; HVLoader { contentComponent: Rectangle { width: 10; height: 10 } } }
    Component { id: windowLoaderComponent; HVLoader { contentComponent: Window { width: 50; height: 50; visible: true } } }
    Component {
        id: tooltipHolderComponent
        Rectangle {
            x: 100; y: 100; width: 120; height: 30
            property alias tooltip: tooltip
            HVTooltip { id: tooltip; text: "Recording needs a <b>plan</b>"; closingDelay: 20 }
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
        name: "LabelsAndLoaders"
        when: windowShown

        function test_label_tooltip_data() {
            return [
                { tag: "elided shows", text: "A name much too long for the label", tooltip: true, shows: true, takesPresses: true },
                { tag: "fits", text: "Ann", tooltip: true, shows: false, takesPresses: true },
                { tag: "off", text: "A name much too long for the label", tooltip: false, shows: false, takesPresses: false },
            ]
        }
        function test_label_tooltip(data) {
            const label = createTemporaryObject(labelComponent, root, { text: data.text, hoverTooltip: true })
            compare(label.textFormat, Text.PlainText)
            label.hoverTooltip = data.tooltip
            const tooltipLoader = findChild(label, "tooltipLoader")
            // Loaded once asked for, and kept.
            verify(tooltipLoader.item)
            const tooltip = findChild(tooltipLoader.item, "labelTooltip") || tooltipLoader.item.data.filter(function(o) { return o.objectName === "labelTooltip" })[0]
            mouseMove(label, 5, 5)
            tryCompare(tooltip, "visible", data.shows)
            const area = findChild(tooltipLoader.item, "labelTooltipArea")
            compare(area.enabled, data.takesPresses)
            mouseMove(root, 600, 300)
            tryCompare(tooltip, "visible", false)
        }

        function test_label_without_tooltip_has_no_part() {
            const label = createTemporaryObject(labelComponent, root, { text: "x" })
            compare(findChild(label, "tooltipLoader").item, null)
        }

        function test_floating_label() {
            const field = createTemporaryObject(floatingComponent, root)
            const label = findChild(field, "floatingLabel")
            compare(label.y, 0)
            compare(field.height, 50)
            field.text = "Ann"
            tryCompare(label, "y", -Fonts.heading_regular_7.pixelSize - 4)
            field.text = ""
            tryCompare(label, "y", 0)
            field.forceActiveFocus()
            tryCompare(label, "y", -Fonts.heading_regular_7.pixelSize - 4)
            const accepted = createTemporaryObject(spyComponent, root, { target: field, signalName: "accepted" })
            keyClick(Qt.Key_Return)
            compare(accepted.count, 1)
            tryCompare(label, "y", 0)
            field.forceActiveFocus()
            for (let i = 0; i < 90; ++i)
                keyClick(Qt.Key_A)
            compare(field.text.length, 80)
        }

        // The input line fills the field's lower half; the label rests on it and floats into the upper
        // half, never over the field's top edge. With the link field's buttons beside it too.
        function test_floating_label_places_line_and_label_in_the_field_data() {
            return [
                { tag: "plain field", component: floatingComponent },
                { tag: "link field with its buttons", component: linkComponent },
            ]
        }
        function test_floating_label_places_line_and_label_in_the_field(data) {
            const made = createTemporaryObject(data.component, root)
            let field = made
            if (data.component === linkComponent) {
                mouseClick(findChild(made, "joinButton"))
                field = findChild(made, "linkField")
            }
            const line = findChild(field, "inputLine")
            const label = findChild(field, "floatingLabel")
            const lineSize = Fonts.heading_regular_7.pixelSize + 10
            compare(field.height, 2 * lineSize)
            const top = function(item) { return item.mapToItem(field, 0, 0).y }
            tryVerify(function() { return top(line) === lineSize }, 1000, "the line's top: " + top(line))
            compare(line.height, lineSize)
            field.text = ""
            field.focus = false
            tryVerify(function() { return top(label) === lineSize }, 1000, "the resting label's top: " + top(label))
            field.text = "Ann"
            // Floated: 19 above the line's top, 6 below the field's top edge.
            const floated = lineSize - Fonts.heading_regular_7.pixelSize - 4
            tryVerify(function() { return top(label) === floated }, 1000, "the floated label's top: " + top(label))
            verify(floated > 0)
        }

        function test_link_input() {
            const input = createTemporaryObject(linkComponent, root)
            const field = findChild(input, "linkField")
            const join = findChild(input, "joinButton")
            verify(join.visible)
            verify(!field.visible)
            mouseClick(join)
            verify(field.visible)
            verify(!join.visible)
            // The field opened takes what is typed next, without a click into it.
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(field.text, "ab")
            field.text = ""
            // The go button with an empty field still asks the owner.
            mouseClick(findChild(field, "goButton"))
            compare(input.opened, [""])
            field.text = "https://example.invalid/room/abc"
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(input.opened, ["", "https://example.invalid/room/abc"])
            verify(field.visible)
            mouseClick(findChild(field, "clearButton"))
            compare(field.text, "")
            verify(!field.visible)
            verify(join.visible)
        }

        function test_text_button() {
            const button = createTemporaryObject(textButtonComponent, root)
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            mouseMove(button, 3, 3)
            tryCompare(button.contentItem.font, "underline", true)
            mouseClick(button)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], false)
            mouseClick(button, 3, 3, Qt.RightButton)
            compare(spy.count, 1)
        }

        function test_title_column_loads_content() {
            const layout = createTemporaryObject(titleComponent, root)
            compare(findChild(layout, "contentLoader").item.text, "inside")
            compare(findChild(layout, "caption").text, "Room")
        }

        function test_loader_creates_and_drops_content() {
            const loader = createTemporaryObject(itemLoaderComponent, root)
            compare(loader.item, null)
            loader.visible = true
            const first = loader.item
            verify(first)
            loader.visible = false
            compare(loader.item, null)
            loader.visible = true
            verify(loader.item)
            verify(loader.item !== first)
            // A plain item hiding itself leaves the loader alone.
            loader.item.visible = false
            verify(loader.visible)
        }

        function test_loader_follows_a_window_that_hides_itself() {
            const loader = createTemporaryObject(windowLoaderComponent, root)
            loader.visible = true
            verify(loader.item)
            tryCompare(loader.item, "visible", true)
            // The window reports its new state a little later.
            loader.item.visible = false
            tryCompare(loader, "visible", false)
            compare(loader.item, null)
            loader.visible = true
            verify(loader.item)
            loader.visible = false
        }

        function test_tooltip_popup() {
            const holder = createTemporaryObject(tooltipHolderComponent, root)
            const tooltip = holder.tooltip
            mouseMove(root, 600, 300)
            const opened = createTemporaryObject(spyComponent, root, { target: tooltip, signalName: "opened" })
            tooltip.open()
            compare(tooltip.x, Math.round((holder.width - tooltip.width) / 2))
            compare(tooltip.y, holder.height)
            const row = findChild(tooltip.contentItem, "tooltipRow")
            compare(row.implicitHeight, 22)
            compare(findChild(row, "rowText").text, "Recording needs a <b>plan</b>")
            compare(findChild(row, "rowText").textFormat, Text.PlainText)
            // Nothing hovered: the first tick after it has opened closes it.
            tryCompare(opened, "count", 1)
            tryCompare(tooltip, "visible", false)
        }

        function test_tooltip_stays_while_its_control_is_hovered() {
            const holder = createTemporaryObject(tooltipHolderComponent, root)
            const tooltip = holder.tooltip
            tooltip.parentHovered = true
            tooltip.open()
            tryCompare(tooltip, "opened", true)
            const ticks = createTemporaryObject(spyComponent, root, { target: tooltip.closingTimer, signalName: "triggered" })
            tryVerify(function() { return ticks.count >= 2 })
            verify(tooltip.opened)
            tooltip.parentHovered = false
            tryCompare(tooltip, "visible", false)
        }
    }
}
