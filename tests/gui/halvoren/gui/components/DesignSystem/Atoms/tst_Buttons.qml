import QtQuick
import QtQuick.Controls.Basic
import QtTest
import gui

// The button family: state colours, sizes and themes, the click of the action button.
Item {
    id: root
    width: 640
    height: 360

    Component { id: buttonComponent; HVButton { x: 10; y: 10; width: 80; height: 40; hoverEnabled: true } }
    Component { id: backgroundButtonComponent; HVBackgroundButton { x: 10; y: 10; hoverEnabled: true } }
    Component { id: iconButtonComponent; HVButtons.IconButton { x: 10; y: 10; font: Fonts.caption_medium; buttonText: "a" } }
    Component { id: closeButtonComponent; HVButtons.CloseButton { x: 10; y: 10; hoverEnabled: true } }
    Component { id: textButtonComponent; HVButtons.TextButton { x: 10; y: 10; buttonText: "OK"; hoverEnabled: true } }
    Component { id: circleButtonComponent; HVButtons.CircleButton { x: 10; y: 10; width: 40; height: 24 } }
    Component {
        id: arrowButtonComponent
        HVButtons.ArrowButton { x: 100; y: 100; width: 10; height: 10; clickableWidth: 60; clickableHeight: 40 }
    }
    Component {
        id: actionButtonComponent
        HVActionButton {
            property int clicks: 0
            x: 10; y: 10; width: 120; height: 32
            hoverEnabled: true
            onClicked: { clicks += 1; clicked = true }
        }
    }
    Component { id: paddingButtonComponent; HVButton { noPadding: true; padding: 7 } }

    TestCase {
        name: "Buttons"
        when: windowShown

        function colourOf(name) { return Colors[name] }

        function test_base_state_colour_data() {
            return [
                { tag: "normal", enabled: true, checked: false, hover: false, colour: "text_6" },
                { tag: "hovered", enabled: true, checked: false, hover: true, colour: "text_9" },
                { tag: "checked", enabled: true, checked: true, hover: false, colour: "text_1" },
                { tag: "checked wins over hover", enabled: true, checked: true, hover: true, colour: "text_1" },
                { tag: "disabled even while checked", enabled: false, checked: true, hover: false, colour: "background_light_20" },
            ]
        }
        function test_base_state_colour(data) {
            const button = createTemporaryObject(buttonComponent, root, { enabled: data.enabled, checkable: true, checked: data.checked })
            mouseMove(root, data.hover ? 30 : 600, data.hover ? 30 : 300)
            tryCompare(button, "hovered", data.hover && data.enabled)
            verify(Qt.colorEqual(button.iconColor, colourOf(data.colour)), button.iconColor)
            verify(Qt.colorEqual(button.palette.text, colourOf(data.colour)))
            // A colour image keeps its own colours, the label still follows the state.
            button.isColorImage = true
            verify(Qt.colorEqual(button.icon.color, "transparent"))
            verify(Qt.colorEqual(button.palette.text, colourOf(data.colour)))
        }

        function test_pressed_is_active() {
            const button = createTemporaryObject(buttonComponent, root)
            mousePress(button, 20, 20)
            verify(Qt.colorEqual(button.iconColor, Colors.text_1))
            mouseRelease(button, 20, 20)
        }

        function test_background_button_data() {
            return [
                { tag: "small dark", size: 0, theme: 0, font: "small_medium", h: 9, v: 4, fill: "background_light_10", hoverFill: "background_light_20", offFill: "background_light_5", label: "text_1", offLabel: "text_6" },
                { tag: "medium light", size: 1, theme: 1, font: "caption_medium", h: 9, v: 6, fill: "background_light_100", hoverFill: "background_light_80", offFill: "background_light_20", label: "text_2", offLabel: "text_2" },
                { tag: "large dark", size: 2, theme: 0, font: "text_medium_1", h: 12, v: 8, fill: "background_light_10", hoverFill: "background_light_20", offFill: "background_light_5", label: "text_1", offLabel: "text_6" },
                { tag: "size out of range is small", size: 7, theme: 0, font: "small_medium", h: 9, v: 4, fill: "background_light_10", hoverFill: "background_light_20", offFill: "background_light_5", label: "text_1", offLabel: "text_6" },
                { tag: "theme out of range is light", size: 0, theme: 5, font: "small_medium", h: 9, v: 4, fill: "background_light_100", hoverFill: "background_light_80", offFill: "background_light_20", label: "text_2", offLabel: "text_2" },
            ]
        }
        function test_background_button(data) {
            const button = createTemporaryObject(backgroundButtonComponent, root, { size: data.size, theme: data.theme })
            compare(button.buttonText, "Save")
            compare(button.horizontalPadding, data.h)
            compare(button.verticalPadding, data.v)
            compare(button.contentItem.font.pixelSize, Fonts[data.font].pixelSize)
            compare(button.contentItem.font.weight, Fonts[data.font].weight)
            mouseMove(root, 600, 300)
            tryCompare(button, "hovered", false)
            verify(Qt.colorEqual(button.background.color, colourOf(data.fill)))
            verify(Qt.colorEqual(button.contentItem.color, colourOf(data.label)))
            compare(button.background.radius, 4)
            mouseMove(button, 5, 5)
            tryCompare(button, "hovered", true)
            verify(Qt.colorEqual(button.background.color, colourOf(data.hoverFill)))
            // Disabled goes before hovered.
            button.enabled = false
            verify(Qt.colorEqual(button.background.color, colourOf(data.offFill)))
            verify(Qt.colorEqual(button.contentItem.color, colourOf(data.offLabel)))
        }

        function test_action_button_click_reaches_on_clicked() {
            const button = createTemporaryObject(actionButtonComponent, root)
            compare(button.contentItem.text, "Action")
            mouseClick(button)
            compare(button.clicks, 1)
            compare(button.clicked, true)
            tryCompare(button.contentItem, "text", "Clicked")
            // A second click still emits, whatever the active state.
            mouseClick(button)
            compare(button.clicks, 2)
        }

        // A button reached by Tab is pressed by Return or Enter as by Space: the modals' OK, the room
        // error's OK (an action button, whose bool `clicked` hides the signal's name) alike.
        function test_return_presses_the_focused_button_data() {
            return [
                { tag: "base, Return", component: buttonComponent, key: Qt.Key_Return },
                { tag: "action, Return", component: actionButtonComponent, key: Qt.Key_Return },
                { tag: "action, Enter", component: actionButtonComponent, key: Qt.Key_Enter },
                { tag: "action, Space", component: actionButtonComponent, key: Qt.Key_Space }
            ]
        }

        function test_return_presses_the_focused_button(data) {
            const button = createTemporaryObject(data.component, root)
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            button.forceActiveFocus()
            verify(button.activeFocus)
            keyClick(data.key)
            compare(spy.count, 1)
        }

        function test_action_button_states_data() {
            return [
                { tag: "rest", clicked: false, hover: false, fill: "background_light_100", text: "Action" },
                { tag: "hover", clicked: false, hover: true, fill: "background_light_80", text: "Action" },
                { tag: "clicked", clicked: true, hover: false, fill: "background_light_40", text: "Clicked" },
                { tag: "clicked and hovered", clicked: true, hover: true, fill: "background_light_80", text: "Clicked" },
            ]
        }
        function test_action_button_states(data) {
            const button = createTemporaryObject(actionButtonComponent, root, { clicked: data.clicked })
            mouseMove(root, data.hover ? 30 : 600, data.hover ? 20 : 300)
            tryCompare(button, "hovered", data.hover)
            tryVerify(function() { return Qt.colorEqual(button.background.color, colourOf(data.fill)) }, 2000)
            compare(button.contentItem.text, data.text)
            // The disabled colour reaches neither background nor label.
            button.enabled = false
            verify(Qt.colorEqual(button.contentItem.color, Colors.text_2))
        }

        function test_action_button_outline() {
            const button = createTemporaryObject(actionButtonComponent, root, { outlineTheme: true })
            verify(Qt.colorEqual(button.colorNormal, Colors.transparent))
            verify(Qt.colorEqual(button.textColor, Colors.text_1))
            compare(button.background.border.width, 1)
            verify(Qt.colorEqual(button.background.border.color, Colors.text_6))
        }

        function test_text_size() {
            // 0 keeps the token's size; a close button's sign is 32.
            const icon = createTemporaryObject(iconButtonComponent, root)
            compare(icon.font.pixelSize, Fonts.caption_medium.pixelSize)
            const close = createTemporaryObject(closeButtonComponent, root)
            compare(close.font.pixelSize, 32)
            compare(close.text, "\u00d7")
            verify(Qt.colorEqual(close.iconColor, Colors.text_6))
            mouseMove(close, 5, 5)
            tryCompare(close, "hovered", true)
            verify(Qt.colorEqual(close.iconColor, Colors.text_9))
        }

        function test_text_button_colours() {
            const button = createTemporaryObject(textButtonComponent, root, { textColor: "#123456" })
            compare(button.horizontalPadding, 9)
            verify(Qt.colorEqual(button.contentItem.color, "#123456"))
            mouseMove(button, 5, 5)
            tryCompare(button, "hovered", true)
            verify(Qt.colorEqual(button.contentItem.color, Colors.text_9))
            button.enabled = false
            verify(Qt.colorEqual(button.contentItem.color, Colors.background_light_20))
        }

        function test_circle_button_has_round_ends() {
            const button = createTemporaryObject(circleButtonComponent, root)
            compare(button.background.radius, 40)
            compare(button.background.height, 24)
            compare(button.display, AbstractButton.IconOnly)
        }

        function test_arrow_button_extended_area() {
            const button = createTemporaryObject(arrowButtonComponent, root, { arrowType: HVButtons.Arrow.Left })
            compare(button.rotation, 180)
            verify(Qt.colorEqual(button.iconColor, Colors.text_9))
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            // 20 beyond the button's edge, inside the 60 x 40 area.
            mouseClick(root, button.x + button.width / 2 + 25, button.y + button.height / 2)
            compare(spy.count, 1)
            mouseClick(root, button.x + button.width / 2 + 40, button.y + button.height / 2)
            compare(spy.count, 1)
        }

        function test_no_padding_only_at_completion() {
            const button = createTemporaryObject(paddingButtonComponent, root)
            compare(button.leftPadding, 0)
            compare(button.topPadding, 0)
            const later = createTemporaryObject(buttonComponent, root)
            const before = later.leftPadding
            later.noPadding = true
            compare(later.leftPadding, before)
        }
    }

    Component { id: spyComponent; SignalSpy {} }
}
