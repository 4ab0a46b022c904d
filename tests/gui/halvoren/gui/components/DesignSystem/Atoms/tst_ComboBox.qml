import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtTest
import gui

// The combo box: entry availability and detected marks by role, label colours and fills, the list's
// height cap, keep-open choosing and the icon's own click.
Item {
    id: root
    width: 640
    height: 360

    readonly property var entries: [
        { name: "Camera A", value: 1, isEnabled: true, isDetected: false },
        { name: "Camera B", value: 2, isEnabled: false },
        { name: "Camera C", value: 3, isDetected: true },
        { name: "Camera D", value: 4 },
    ]

    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: comboComponent
        HVComboBox {
            x: 10; y: 10; width: 400
            model: root.entries
            textRole: "name"
            valueRole: "value"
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
        name: "ComboBox"
        when: windowShown

        function openList(combo) {
            combo.popup.open()
            tryCompare(combo.popup, "opened", true)
            const list = combo.popup.contentItem
            tryVerify(function() { return list.count === combo.count && list.itemAtIndex(Math.min(3, list.count - 1)) !== null })
            return list
        }

        function test_entry_rules_data() {
            return [
                { tag: "no roles: all enabled, none marked", enabledRole: "", detectedRole: "", enabled: [true, true, true, true], detected: [false, false, false, false] },
                { tag: "roles read, missing values default", enabledRole: "isEnabled", detectedRole: "isDetected", enabled: [true, false, true, true], detected: [false, false, true, false] },
            ]
        }
        function test_entry_rules(data) {
            const combo = createTemporaryObject(comboComponent, root, { enabledRole: data.enabledRole, detectedRole: data.detectedRole, currentIndex: 0 })
            const list = openList(combo)
            for (let i = 0; i < 4; ++i) {
                const entry = list.itemAtIndex(i)
                compare(entry.enabled, data.enabled[i], "enabled " + i)
                compare(entry.detected, data.detected[i], "detected " + i)
                compare(findChild(entry, "chip").visible, data.detected[i])
                const label = findChild(entry, "entryLabel")
                compare(label.text, root.entries[i].name)
                compare(label.textFormat, Text.PlainText)
                // Current or highlighted (and enabled): the highlight colour.
                const lit = i === 0 || i === combo.highlightedIndex
                const colour = !data.enabled[i] ? Colors.background_light_20 : lit ? Colors.text_1 : Colors.text_8
                verify(Qt.colorEqual(label.color, colour), i + " " + label.color)
                compare(label.Layout.leftMargin, 15)
            }
            combo.popup.close()
        }

        // The keys pass over entries that may not be chosen, closed and open, and Return takes only
        // what may be chosen.
        function test_keys_pass_over_disabled_entries() {
            const combo = createTemporaryObject(comboComponent, root, { enabledRole: "isEnabled", currentIndex: 0 })
            const activated = createTemporaryObject(spyComponent, root, { target: combo, signalName: "activated" })
            combo.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(combo.currentIndex, 2, "B may not be chosen")
            compare(activated.count, 1)
            keyClick(Qt.Key_Up)
            compare(combo.currentIndex, 0)
            keyClick(Qt.Key_End)
            compare(combo.currentIndex, 3)
            keyClick(Qt.Key_Home)
            compare(combo.currentIndex, 0)
            compare(activated.count, 4)

            // The pointer away from the list, whose hover would move the highlight too.
            mouseMove(root, root.width - 1, root.height - 1)
            openList(combo)
            keyClick(Qt.Key_Down)
            compare(combo.highlightedIndex, 2)
            keyClick(Qt.Key_Up)
            compare(combo.highlightedIndex, 0)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(combo.popup, "visible", false)
            compare(combo.currentIndex, 2)
            compare(combo.currentValue, 3)
        }

        function test_entry_fills() {
            const combo = createTemporaryObject(comboComponent, root, { enabledRole: "isEnabled", currentIndex: 2,
                entryBackgroundColor: "#010101", entryBackgroundSelectedColor: "#020202" })
            const list = openList(combo)
            verify(Qt.colorEqual(findChild(list.itemAtIndex(2), "entryFill").color, "#020202"))
            verify(Qt.colorEqual(findChild(list.itemAtIndex(3), "entryFill").color, "#010101"))
            // The pointer highlights an entry; a highlight colour applies only once set.
            const entry = list.itemAtIndex(3)
            mouseMove(entry, entry.width / 2, entry.height / 2)
            tryCompare(combo, "highlightedIndex", 3)
            verify(Qt.colorEqual(findChild(entry, "entryFill").color, "#010101"))
            combo.entryBackgroundHighlightColor = "#030303"
            verify(Qt.colorEqual(findChild(entry, "entryFill").color, "#030303"))
            verify(Qt.colorEqual(findChild(entry, "entryLabel").color, Colors.text_1))
            verify(Qt.colorEqual(findChild(list.itemAtIndex(1), "entryFill").color, "#010101"))
            verify(Qt.colorEqual(findChild(list.itemAtIndex(1), "entryLabel").color, Colors.background_light_20))
            combo.popup.close()
        }

        function test_height_cap() {
            const many = []
            for (let i = 0; i < 40; ++i)
                many.push({ name: "Entry " + i, value: i })
            const combo = createTemporaryObject(comboComponent, root, { model: many })
            const list = openList(combo)
            const other = 2 * combo.popupVerticalPadding + combo.popup.extraHeight
            compare(list.maxHeight, root.Window.window.height - other)
            compare(list.implicitHeight, list.maxHeight)
            verify(findChild(combo.popup.background, "extraPopupContentLoader"))
            verify(list.ScrollBar.vertical.isScrollBarNeeded)
            combo.popup.close()
            combo.model = root.entries
            const few = openList(combo)
            compare(few.implicitHeight, few.contentHeight)
            verify(!few.ScrollBar.vertical.isScrollBarNeeded)
            // Without extra content the popup is 2 x padding + 15 taller than its list.
            compare(combo.popup.implicitHeight, few.implicitHeight + 2 * combo.popupVerticalPadding + 15)
            combo.popup.close()
        }

        function test_choosing_data() {
            return [
                { tag: "closes", keep: false, index: 3, current: 3, activated: 1, open: false },
                { tag: "keep open", keep: true, index: 3, current: 3, activated: 1, open: true },
                { tag: "keep open, disabled entry", keep: true, index: 1, current: 0, activated: 0, open: true },
            ]
        }
        function test_choosing(data) {
            const combo = createTemporaryObject(comboComponent, root, { keepPopupOpen: data.keep, enabledRole: "isEnabled", currentIndex: 0 })
            const activated = createTemporaryObject(spyComponent, root, { target: combo, signalName: "activated" })
            const list = openList(combo)
            const entry = list.itemAtIndex(data.index)
            mouseClick(entry, entry.width / 2, entry.height / 2)
            compare(combo.currentIndex, data.current)
            compare(activated.count, data.activated)
            if (data.open)
                verify(combo.popup.opened)
            else
                tryCompare(combo.popup, "visible", false)
            combo.popup.close()
        }

        function test_icon_click_does_not_open() {
            const combo = createTemporaryObject(comboComponent, root, { iconSource: IconSources.filled.camera, isEnabled: false })
            const clicks = createTemporaryObject(spyComponent, root, { target: combo, signalName: "iconClicked" })
            const area = findChild(combo.contentItem, "iconMouseArea")
            verify(area.visible)
            mouseClick(area)
            compare(clicks.count, 1)
            compare(combo.popup.visible, false)
            // An empty icon leaves out the icon area and the divider.
            combo.iconSource = ""
            verify(!findChild(combo.contentItem, "iconContainer").visible)
            verify(!findChild(combo.contentItem, "divider").visible)
        }

        function test_width_hint_and_disabled_colours() {
            const combo = createTemporaryObject(comboComponent, root, { boxTitle: "Camera", currentIndex: 0 })
            combo.comboBoxWidth = 100
            compare(combo.width, 400)
            combo.enabled = false
            verify(Qt.colorEqual(findChild(combo.contentItem, "titleText").color, Colors.text_disabled))
            verify(Qt.colorEqual(findChild(combo.contentItem, "valueText").color, Colors.text_disabled))
            combo.sameColorDisabled = true
            verify(Qt.colorEqual(findChild(combo.contentItem, "titleText").color, Colors.text_6))
            verify(Qt.colorEqual(findChild(combo.contentItem, "valueText").color, Colors.text_1))
            combo.hideArrow = true
            compare(combo.textHorizontalMargin, 0)
            verify(!combo.indicator.visible)
        }
    }
}
