import QtQuick
import QtTest
import gui

// The dropdown panel, its rows and the self-closing popup.
Item {
    id: root
    width: 640
    height: 360

    Component { id: spyComponent; SignalSpy {} }
    // Runs `run` when the popup is open (its `opened` property hides the signal from JavaScript).
    Component {
        id: whenOpenedComponent
        Connections {
            property var run
            function onOpened() { run() }
        }
    }
    Component { id: baseComponent; HVDropdownBase {} }
    Component {
        id: escapeCounterComponent
        Item {
            property int escapes: 0
            // A key being recorded: Escape is the key, not a way out.
            property bool takesEscape: false
            Keys.onShortcutOverride: event => { event.accepted = takesEscape }
            Keys.onEscapePressed: escapes += 1
        }
    }
    Component {
        id: popupComponent
        HVDropdownPopup {
            x: 100; y: 100
            closingDelay: 20
        }
    }
    // A menu whose rows are made when it first opens.
    Component {
        id: deferredPopupComponent
        HVDropdownPopup {
            id: deferred
            x: 100; y: 100
            width: 200
            persistPopup: true
            popupContent: HVDeferredContent {
                popup: deferred
                sourceComponent: HVDropdownBase {
                    implicitWidth: 200
                    dropdownItem: HVDropdownItem {
                        objectName: "deferredRow"
                        buttonText: "Row"
                    }
                }
            }
        }
    }
    Component {
        id: rowComponent
        HVDropdownItem {
            property int clicks: 0
            property int windowOpens: 0
            x: 20; y: 20; width: 300
            onClicked: clicks += 1
            onOpenWindow: windowOpens += 1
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
        name: "Dropdown"
        when: windowShown

        function openFully(popup) {
            popup.open()
            tryCompare(popup, "opened", true)
        }

        function test_base_sizes_and_fill_data() {
            return [
                { tag: "medium dark", size: 1, theme: 0, colour: undefined, v: 9, h: 6, radius: 6, fill: Colors.background_theme_dark },
                { tag: "small", size: 0, theme: 0, colour: undefined, v: 5, h: 3, radius: 3, fill: Colors.background_theme_dark },
                { tag: "light keeps the dark fill", size: 1, theme: 1, colour: undefined, v: 9, h: 6, radius: 6, fill: Colors.background_theme_dark },
                { tag: "null colour", size: 1, theme: 1, colour: null, v: 9, h: 6, radius: 6, fill: Colors.background_theme_dark },
                { tag: "own colour", size: 1, theme: 0, colour: "#336699", v: 9, h: 6, radius: 6, fill: "#336699" },
            ]
        }
        function test_base_sizes_and_fill(data) {
            const base = createTemporaryObject(baseComponent, root, { size: data.size, theme: data.theme, backgroundColor: data.colour })
            compare(base.verticalPadding, data.v)
            compare(base.horizontalPadding, data.h)
            compare(base.background.radius, data.radius)
            verify(Qt.colorEqual(base.background.color, data.fill))
            verify(Qt.colorEqual(base.background.border.color, Colors.background_theme_dark_stroke))
            compare(base.dropdownItem.buttonText, "Value")
            compare(base.dropdownItem.style, HVDropdownItem.Style.IconArrow)
            compare(base.dropdownItem.size, data.size)
        }

        function test_deferred_content_is_made_when_first_opened_and_kept() {
            const popup = createTemporaryObject(deferredPopupComponent, root)
            wait(50)
            compare(popup.contentItem.item, null, "nothing made while closed")
            compare(findChild(popup.contentItem, "deferredRow"), null)
            openFully(popup)
            const row = findChild(popup.contentItem, "deferredRow")
            verify(row, "made as it opens")
            compare(row.buttonText, "Row")
            // Whole: sized by its rows, as a menu made up front is.
            verify(popup.contentItem.item.height >= row.height && row.height > 0, popup.contentItem.item.height + " for a row of " + row.height)
            compare(popup.width, 200)
            popup.close()
            tryCompare(popup, "visible", false)
            compare(findChild(popup.contentItem, "deferredRow"), row, "kept for the next opening")
        }

        function test_popup_closes_at_a_tick_when_nothing_is_hovered() {
            const popup = createTemporaryObject(popupComponent, root)
            mouseMove(root, 5, 5)
            // Read at the moment it is open: with a 20 ms check a busy machine can open and close it
            // between two polls.
            let atOpen = null
            createTemporaryObject(whenOpenedComponent, root, { target: popup, run: function() {
                atOpen = { enabled: popup.enabled, armed: popup.closingTimer.running }
            } })
            popup.open()
            // Fading in: not yet enabled, no check armed.
            compare(popup.enabled, false)
            tryVerify(function() { return atOpen !== null })
            compare(atOpen.enabled, true)
            compare(atOpen.armed, true)
            tryCompare(popup, "visible", false)
            compare(popup.closingTimer.running, false)
        }

        function test_popup_stays_while_kept_data() {
            return [
                { tag: "owner hovered", parentHovered: true, persist: false, hoverContent: false },
                { tag: "popup hovered", parentHovered: false, persist: false, hoverContent: true },
                { tag: "pinned after opening", parentHovered: false, persist: true, hoverContent: false },
            ]
        }
        function test_popup_stays_while_kept(data) {
            const popup = createTemporaryObject(popupComponent, root, { parentHovered: data.parentHovered })
            mouseMove(root, 5, 5)
            // Kept from the moment it is open, before its first 20 ms check can close it.
            createTemporaryObject(whenOpenedComponent, root, { target: popup, run: function() {
                if (data.persist)
                    popup.persistPopup = true
                if (data.hoverContent)
                    mouseMove(popup.contentItem, 5, 5)
            } })
            openFully(popup)
            const ticks = createTemporaryObject(spyComponent, root, { target: popup.closingTimer, signalName: "triggered" })
            tryVerify(function() { return ticks.count >= 3 })
            verify(popup.opened)
            compare(popup.closingTimer.running, true)
            // Once nothing keeps it, the next tick closes it.
            popup.parentHovered = false
            popup.persistPopup = false
            mouseMove(root, 5, 5)
            tryCompare(popup, "visible", false)
        }

        function test_popup_opened_pinned_never_arms() {
            const popup = createTemporaryObject(popupComponent, root, { persistPopup: true })
            openFully(popup)
            compare(popup.closingTimer.running, false)
            popup.persistPopup = false
            compare(popup.closingTimer.running, false)
            verify(popup.opened)
            popup.close()
            tryCompare(popup, "visible", false)
        }

        function test_popup_outside_press_data() {
            return [
                { tag: "no outside closing", closeOnPressOutside: false, pressOutsideCloses: false },
                { tag: "outside closing", closeOnPressOutside: true, pressOutsideCloses: true },
            ]
        }
        function test_popup_outside_press(data) {
            const popup = createTemporaryObject(popupComponent, root, { persistPopup: true, closeOnPressOutside: data.closeOnPressOutside })
            openFully(popup)
            mouseClick(root, 600, 340)
            if (data.pressOutsideCloses)
                tryCompare(popup, "visible", false)
            else
                verify(popup.opened)
        }

        // Escape closes the popup opened last, one a press, and never one that says it is not for Escape
        // (a hint); with nothing open the key goes on to the item with the focus.
        function test_escape_closes_the_front_popup_only() {
            const first = createTemporaryObject(popupComponent, root, { persistPopup: true })
            const second = createTemporaryObject(popupComponent, root, { persistPopup: true })
            const hint = createTemporaryObject(popupComponent, root, { persistPopup: true, closesOnEscape: false })
            openFully(first)
            openFully(second)
            openFully(hint)
            keyClick(Qt.Key_Escape)
            tryCompare(second, "visible", false)
            verify(first.opened)
            verify(hint.opened)
            keyClick(Qt.Key_Escape)
            tryCompare(first, "visible", false)
            verify(hint.opened)
            hint.close()
            tryCompare(hint, "visible", false)

            // Opened again, a popup is in front again.
            openFully(first)
            openFully(second)
            first.close()
            openFully(first)
            keyClick(Qt.Key_Escape)
            tryCompare(first, "visible", false)
            verify(second.opened)
            second.close()
            tryCompare(second, "visible", false)

            const keys = createTemporaryObject(escapeCounterComponent, root)
            keys.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(keys.escapes, 1)
        }

        function test_escape_taken_by_the_item_with_the_keys_closes_nothing() {
            const popup = createTemporaryObject(popupComponent, root, { persistPopup: true })
            const keys = createTemporaryObject(escapeCounterComponent, root, { takesEscape: true })
            keys.forceActiveFocus()
            openFully(popup)
            keyClick(Qt.Key_Escape)
            compare(keys.escapes, 1)
            verify(popup.opened)
            keys.takesEscape = false
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
            compare(keys.escapes, 1)
        }

        function test_popup_content_without_hovered_counts_as_not_hovered() {
            const popup = createTemporaryObject(popupComponent, root, { popupContent: plainContent.createObject(root) })
            compare(popup.hovered, false)
            popup.contentHoveringDisabled = true
            compare(popup.hovered, false)
        }

        function test_row_click_routing_data() {
            return [
                { tag: "row", style: HVDropdownItem.Style.None, part: "rowText", clicks: 1, opens: 0 },
                { tag: "left icon", style: HVDropdownItem.Style.Icon, part: "leftIcon", clicks: 1, opens: 0 },
                { tag: "right icon", style: HVDropdownItem.Style.Icon, iconPosition: HVDropdownItem.IconPosition.Right, part: "rightIcon", clicks: 1, opens: 0 },
                { tag: "chip", style: HVDropdownItem.Style.None, chip: IconSources.chips.detected, part: "chip", clicks: 1, opens: 0 },
                { tag: "toggle", style: HVDropdownItem.Style.Toggle, part: "toggle", clicks: 1, opens: 0 },
                { tag: "arrow", style: HVDropdownItem.Style.Arrow, part: "arrow", clicks: 1, opens: 0 },
                { tag: "icon and arrow", style: HVDropdownItem.Style.IconArrow, part: "arrow", clicks: 1, opens: 0 },
                { tag: "open-window button apart", style: HVDropdownItem.Style.OpenWindow, part: "openWindowButton", clicks: 0, opens: 1 },
            ]
        }
        function test_row_click_routing(data) {
            const row = createTemporaryObject(rowComponent, root, { style: data.style, iconPosition: data.iconPosition || 0, buttonChip: data.chip || "" })
            const part = findChild(row, data.part)
            verify(part && part.visible, data.part)
            mouseClick(part, part.width / 2, part.height / 2)
            compare(row.clicks, data.clicks)
            compare(row.windowOpens, data.opens)
            // The row's checked stays its owner's.
            compare(row.checked, false)
            const toggle = findChild(row, "toggle")
            compare(toggle.checked, false)
        }

        function test_row_looks_data() {
            return [
                { tag: "medium", props: {}, height: 28, font: "text_medium_2" },
                { tag: "small", props: { size: 0 }, height: 22, font: "text_medium_3" },
                { tag: "divider", props: { type: 2, size: 0 }, height: 10, font: "text_medium_3" },
                { tag: "primary action", props: { type: 1 }, height: 28, font: "text_semibold_2", icon: true },
                { tag: "small text icon", props: { size: 0, style: 5 }, height: 22, font: "overline_medium", icon: true },
                { tag: "family font wins", props: { size: 0, type: 1, familyFont: Fonts.heading_regular_3 }, height: 22, font: "heading_regular_3", icon: true },
            ]
        }
        function test_row_looks(data) {
            const row = createTemporaryObject(rowComponent, root, data.props)
            compare(row.implicitHeight, data.height)
            const text = findChild(row, "rowText")
            compare(text.font.pixelSize, Fonts[data.font].pixelSize)
            compare(text.font.weight, Fonts[data.font].weight)
            compare(findChild(row, "leftIcon").visible, data.icon === true)
            compare(text.visible, row.type !== HVDropdownItem.Type.Divider)
            compare(findChild(row, "dividerLine").visible, row.type === HVDropdownItem.Type.Divider)
        }

        function test_row_highlight_data() {
            return [
                { tag: "hovered dark", props: {}, hover: true, fill: Colors.background_light_10 },
                { tag: "hovered light", props: { theme: 1 }, hover: true, fill: Colors.background_dark_80 },
                { tag: "checked", props: { checked: true }, hover: false, fill: Colors.background_light_10 },
                { tag: "disabled but checked", props: { enabled: false, checked: true }, hover: false, fill: Colors.background_light_10 },
                { tag: "disabled hovered", props: { enabled: false }, hover: true, fill: Colors.transparent },
                { tag: "inactive tooltip row", props: { isActiveItem: false }, hover: true, fill: Colors.transparent },
            ]
        }
        function test_row_highlight(data) {
            const row = createTemporaryObject(rowComponent, root, data.props)
            mouseMove(root, 600, 300)
            if (data.hover)
                mouseMove(row, 5, 5)
            tryVerify(function() { return Qt.colorEqual(row.background.color, data.fill) }, 2000)
            if (!row.enabled) {
                verify(Qt.colorEqual(row.textColor, Colors.background_light_20))
                compare(row.isActiveItem, false)
            }
        }

        function test_custom_icon_size_reaches_left_icon_only() {
            const row = createTemporaryObject(rowComponent, root, { style: HVDropdownItem.Style.Icon, customIconWidth: 30, customIconHeight: 20 })
            compare(findChild(row, "leftIcon").iconWidth, 30)
            row.iconPosition = HVDropdownItem.IconPosition.Right
            compare(findChild(row, "rightIcon").iconWidth, 16)
        }
    }

    Component { id: plainContent; Rectangle { width: 40; height: 20 } }
}
