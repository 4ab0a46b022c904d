import QtQuick
import QtQuick.Layouts
import QtTest
import gui

// Toggle, scroll bar, side panel, elided text, pills, radio button, modal header and actions,
// recording and tool-bar buttons, camera frame, loading wheel.
Item {
    id: root
    width: 640
    height: 360

    Component { id: spyComponent; SignalSpy {} }
    Component { id: toggleComponent; HVToggle { x: 10; y: 10 } }
    Component {
        id: scrollComponent
        Item {
            width: 100; height: 200
            property alias bar: bar
            HVScrollBar { id: bar; frame: parent; orientation: Qt.Vertical; size: 0.2; stepSize: 0.1 }
        }
    }
    Component {
        id: horizontalScrollComponent
        Item {
            width: 300; height: 100
            property alias bar: bar
            HVScrollBar { id: bar; frame: parent; orientation: Qt.Horizontal; size: 0.5 }
        }
    }
    Component {
        id: sidePanelComponent
        Item {
            width: 400; height: 300
            property alias controller: controller
            Item {
                id: controller
                property bool opened: false
                width: 100; height: 300
                HVSidePanel { way: HVSidePanel.Way.FromLeft }
            }
        }
    }
    Component {
        id: elideComponent
        RowLayout {
            x: 10; y: 100
            property alias label: label
            HVTextElide { id: label; maxNameLength: 80 }
        }
    }
    Component { id: wheelComponent; Item { width: 40; height: 40; property alias wheel: wheel; HVLoadingWheel { id: wheel } } }
    Component { id: pillComponent; HVLabelPill { x: 10; y: 10; property int clicks: 0; onClicked: clicks += 1 } }
    Component { id: radioComponent; HVRadioButton { x: 10; y: 10; buttonText: "Grid"; hoverEnabled: true; property int clicks: 0; onClicked: clicks += 1 } }
    Component {
        id: headerComponent
        Item {
            width: 300; height: 40
            signal cancel()
            property int cancels: 0
            onCancel: cancels += 1
            property alias header: header
            HVModalHeader { id: header; width: parent.width }
        }
    }
    Component { id: actionsComponent; HVModalActions { width: 400 } }
    Component { id: recordingComponent; HVRecordingButton { x: 10; y: 10 } }
    Component {
        id: toolBarComponent
        HVToolBarButton {
            x: 10; y: 10
            property var order: []
            hoverEnabled: true
            iconSource: IconSources.filled.camera
            buttonText: "Camera"
            onClicked: order = order.concat(["clicked " + buttonDown])
            eventHandler.onClicked: order = order.concat(["handler " + buttonDown])
        }
    }
    Component {
        id: webCamComponent
        ColumnLayout {
            width: 600; height: 300
            property alias cam: cam
            HVWebCam { id: cam }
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
        name: "SmallAtoms"
        when: windowShown

        function test_toggle() {
            const toggle = createTemporaryObject(toggleComponent, root)
            const knob = findChild(toggle, "knob")
            compare(toggle.indicator.width, 19.13)
            compare(toggle.indicator.height, 12.13)
            compare(knob.x, 2)
            verify(Qt.colorEqual(knob.color, Colors.text_5))
            toggle.checked = true
            tryCompare(knob, "x", toggle.indicator.width - knob.width - 2)
            verify(Qt.colorEqual(knob.color, Colors.text_1))
        }

        function test_scroll_steps_data() {
            return [
                { tag: "up", dy: 120, start: 0.5, end: 0.4 },
                { tag: "down", dy: -120, start: 0.5, end: 0.6 },
                { tag: "sideways counts as down", dy: 0, start: 0.5, end: 0.6 },
            ]
        }
        function test_scroll_steps(data) {
            const holder = createTemporaryObject(scrollComponent, root)
            holder.bar.position = data.start
            tryCompare(holder.bar, "position", data.start)
            holder.bar.scrollElements({ angleDelta: Qt.point(0, data.dy) })
            tryVerify(function() { return Math.abs(holder.bar.position - data.end) < 1e-9 })
            verify(holder.bar.active)
        }

        function test_scroll_bar_placement_and_handle() {
            const vertical = createTemporaryObject(scrollComponent, root)
            compare(vertical.bar.height, 200)
            compare(vertical.bar.x + vertical.bar.width, 100)
            const horizontal = createTemporaryObject(horizontalScrollComponent, root)
            compare(horizontal.bar.x, 27)
            compare(horizontal.bar.width, 300 - 54)
            horizontal.bar.policy = 2 // ScrollBar.AlwaysOn
            verify(horizontal.bar.contentItem.visible)
            horizontal.bar.isScrollBarNeeded = false
            verify(!horizontal.bar.contentItem.visible)
        }

        function test_side_panel_slides_from_left() {
            const holder = createTemporaryObject(sidePanelComponent, root)
            // Closed: wholly outside, its left edge on the parent's right edge.
            tryCompare(holder.controller, "x", 400)
            holder.controller.opened = true
            tryCompare(holder.controller, "x", 300)
            holder.controller.opened = false
            tryCompare(holder.controller, "x", 400)
        }

        function test_elided_text_tooltip_data() {
            return [
                { tag: "elided shows", text: "A long participant name here", enabled: true, shows: true },
                { tag: "fits, no tooltip", text: "Ann", enabled: true, shows: false },
                { tag: "disabled never", text: "A long participant name here", enabled: false, shows: false },
            ]
        }
        function test_elided_text_tooltip(data) {
            const holder = createTemporaryObject(elideComponent, root)
            holder.label.text = data.text
            holder.label.tooltipEnabled = data.enabled
            compare(holder.label.textFormat, Text.PlainText)
            mouseMove(holder.label, 5, 5)
            if (data.shows) {
                compare(holder.label.width, 80)
                tryCompare(holder.label.tooltip, "visible", true)
                compare(holder.label.tooltip.contentItem.text, data.text)
                mouseMove(root, 600, 10)
                tryCompare(holder.label.tooltip, "visible", false)
            } else {
                compare(holder.label.tooltip.visible, false)
            }
        }

        // A hidden wheel does not spin: a running animation changes the scene every frame, and the
        // window would draw on for it.
        function test_loading_wheel_spins_only_when_shown() {
            const holder = createTemporaryObject(wheelComponent, root)
            const spin = findChild(holder.wheel, "spin")
            verify(spin)
            verify(spin.running)
            holder.visible = false
            verify(!spin.running)
            holder.visible = true
            verify(spin.running)
        }

        function test_label_pill_data() {
            return [
                { tag: "clickable at rest", props: {}, hover: false, colour: "text_6", clicks: 1 },
                { tag: "clickable hovered", props: {}, hover: true, colour: "text_1", clicks: 1 },
                { tag: "selected", props: { selected: true }, hover: false, colour: "text_1", clicks: 1 },
                { tag: "not clickable", props: { clickable: false }, hover: true, colour: "text_1", clicks: 0 },
                { tag: "no border", props: { borderEnabled: false }, hover: true, colour: "text_1", clicks: 1, border: "transparent" },
            ]
        }
        function test_label_pill(data) {
            const pill = createTemporaryObject(pillComponent, root, data.props)
            mouseMove(root, 600, 300)
            if (data.hover)
                mouseMove(pill, 5, 5)
            tryVerify(function() { return Qt.colorEqual(pill.currentColor, Colors[data.colour]) })
            verify(Qt.colorEqual(pill.border.color, Colors[data.border || data.colour]))
            compare(pill.height, 24)
            mouseClick(pill)
            compare(pill.clicks, data.clicks)
        }

        function test_radio_button_data() {
            return [
                { tag: "click emits, stays unchecked", props: {}, clicks: 1, checked: false, colour: "text_9" },
                { tag: "checked is active", props: { checked: true }, clicks: 1, checked: true, colour: "text_1" },
                { tag: "disabled ignores clicks", props: { disabled: true }, clicks: 0, checked: false, colour: "background_light_20" },
            ]
        }
        function test_radio_button(data) {
            const radio = createTemporaryObject(radioComponent, root, data.props)
            mouseMove(radio, 3, radio.height / 2)
            tryCompare(radio, "hovered", true)
            verify(Qt.colorEqual(radio.iconColor, Colors[data.colour]), radio.iconColor)
            mouseClick(radio)
            compare(radio.clicks, data.clicks)
            compare(radio.checked, data.checked)
            mouseClick(radio, 3, radio.height / 2, Qt.RightButton)
            compare(radio.clicks, data.clicks)
            radio.enabled = false
            compare(radio.contentItem.opacity, 0.3)
        }

        function test_modal_header_data() {
            return [
                { tag: "no icon", icon: "", titleMargin: 15 },
                { tag: "icon", icon: IconSources.filled.camera, titleMargin: 6 },
            ]
        }
        function test_modal_header(data) {
            const holder = createTemporaryObject(headerComponent, root)
            holder.header.title = "A very long title that cannot fit into the row of this header at all"
            holder.header.titleIconPath = data.icon
            const title = findChild(holder.header, "title")
            compare(findChild(holder.header, "titleIcon").visible, data.icon !== "")
            compare(title.Layout.leftMargin, data.titleMargin)
            verify(title.truncated)
            const close = findChild(holder.header, "closeButton")
            tryVerify(function() { return close.width === 24 && close.x + close.width === holder.header.width - 9 })
            mouseClick(close)
            compare(holder.cancels, 1)
        }

        function test_modal_actions_data() {
            return [
                { tag: "defaults: confirm only", props: {}, left: false, cancel: false, confirm: true, leftOn: true, cancelOn: true, confirmOn: true },
                { tag: "all shown", props: { showCancelButton: true, showCustomLeftButton: true }, left: true, cancel: true, confirm: true, leftOn: true, cancelOn: true, confirmOn: true },
                { tag: "cancel disabled takes the left button", props: { showCancelButton: true, showCustomLeftButton: true, cancelEnabled: false }, left: true, cancel: true, confirm: true, leftOn: false, cancelOn: false, confirmOn: true },
                { tag: "confirm disabled alone", props: { confirmEnabled: false }, left: false, cancel: false, confirm: true, leftOn: true, cancelOn: true, confirmOn: false },
            ]
        }
        function test_modal_actions(data) {
            const actions = createTemporaryObject(actionsComponent, root, data.props)
            const left = findChild(actions, "leftActionButton"), cancel = findChild(actions, "cancelButton"), confirm = findChild(actions, "confirmButton")
            compare(left.visible, data.left); compare(cancel.visible, data.cancel); compare(confirm.visible, data.confirm)
            compare(left.enabled, data.leftOn); compare(cancel.enabled, data.cancelOn); compare(confirm.enabled, data.confirmOn)
            compare(confirm.buttonText, "CONFIRM")
            compare(confirm.x + confirm.width, actions.width)
            const spies = ["confirm", "cancel", "leftAction"].map(function(name) {
                return createTemporaryObject(spyComponent, root, { target: actions, signalName: name })
            })
            for (const button of [confirm, cancel, left]) {
                if (button.visible)
                    mouseClick(button)
            }
            compare(spies[0].count, data.confirmOn ? 1 : 0)
            compare(spies[1].count, data.cancel && data.cancelOn ? 1 : 0)
            compare(spies[2].count, data.left && data.leftOn ? 1 : 0)
        }

        function test_recording_pill_data() {
            return [
                { tag: "rest", props: {}, text: "REC", width: 60, state: "" },
                { tag: "ready", props: { canStartRecording: true, isRecording: true }, text: "REC", width: 60, state: "ready" },
                { tag: "loading wins over recording", props: { isRecordingLoading: true, isRecording: true }, text: "REC", width: 60, state: "loading", dots: true },
                { tag: "recording, no time yet", props: { isRecording: true }, text: "REC", width: 94, state: "recording" },
                { tag: "recording 01:02:05", props: { isRecording: true, recordingTime: 3725 }, text: "01:02:05", width: 94, state: "recording" },
                { tag: "hundred hours", props: { isRecording: true, recordingTime: 360000 }, text: "100:00:00", width: 94, state: "recording" },
                { tag: "disabled while recording", props: { isRecording: true, recordingTime: 65, enabled: false }, text: "REC", width: 60, state: "recording" },
            ]
        }
        function test_recording_pill(data) {
            const props = Object.assign({}, data.props)
            delete props.recordingTime
            const button = createTemporaryObject(recordingComponent, root, props)
            // Entering the state sets the time text (a short animation); a later time replaces it.
            tryCompare(button, "recTimeText", data.state === "recording" ? "00:00:00" : "")
            if (data.props.recordingTime)
                button.recordingTime = data.props.recordingTime
            compare(button.state, data.state)
            tryCompare(button, "width", data.width)
            compare(findChild(button, "recordingLabel").text, data.text)
            compare(findChild(button, "loadingDots").visible, data.dots === true)
            compare(findChild(button, "recordingLabel").visible, data.dots !== true)
            if (data.state === "recording" || data.state === "loading")
                tryVerify(function() { return Qt.colorEqual(button.color, Colors.system_warning_4) })
            if (data.state === "recording" || data.state === "loading")
                verify(Qt.colorEqual(button.outlineColor, Colors.text_9))
        }

        function test_recording_time_reads_zeroes_on_entering() {
            const button = createTemporaryObject(recordingComponent, root, { recordingTime: 5 })
            button.isRecording = true
            tryCompare(button, "recTimeText", "00:00:00")
            button.recordingTime = 6
            compare(button.recTimeText, "00:00:06")
        }

        function test_recording_click() {
            const button = createTemporaryObject(recordingComponent, root)
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            mouseClick(button)
            compare(spy.count, 1)
            button.enabled = false
            mouseClick(button)
            compare(spy.count, 1)
        }

        function test_tool_bar_click_order() {
            const button = createTemporaryObject(toolBarComponent, root)
            mouseClick(button)
            compare(button.order, ["clicked true", "handler true"])
            mouseClick(button, button.width / 2, button.height / 2, Qt.RightButton)
            compare(button.buttonDown, true)
        }

        function test_tool_bar_gating_data() {
            return [
                { tag: "disabled", props: { disabled: true } },
                { tag: "not clickable", props: { clickable: false } },
            ]
        }
        function test_tool_bar_gating(data) {
            const button = createTemporaryObject(toolBarComponent, root, data.props)
            mouseClick(button)
            compare(button.buttonDown, false)
            // The attached handler runs on every click; its user checks the flags.
            compare(button.order, ["handler false"])
        }

        function test_tool_bar_states_data() {
            return [
                { tag: "base", props: {}, state: "", fill: "background_theme_light" },
                { tag: "default never hovers", props: { buttonState: "Default", disabled: true }, state: "Default", fill: "background_theme_light", hover: true },
                { tag: "disabled wins over outline", props: { buttonState: "Outline", disabled: true }, state: "Disabled", fill: "background_light_20" },
                { tag: "outline", props: { buttonState: "Outline" }, state: "Outline", fill: "transparent", hover: true },
                { tag: "down", props: { buttonDown: true }, state: "Active", fill: "background_light_80" },
                { tag: "stream form never active", props: { buttonDown: true, buttonType: HVToolBarButton.ButtonType.Stream }, state: "", fill: "background_theme_light" },
                { tag: "hover", props: {}, state: "Hover", fill: "background_theme_dark", hover: true },
            ]
        }
        function test_tool_bar_states(data) {
            const button = createTemporaryObject(toolBarComponent, root, data.props)
            mouseMove(root, 600, 300)
            if (data.hover)
                mouseMove(button, button.width / 2, 10)
            tryCompare(button, "state", data.state)
            tryVerify(function() { return Qt.colorEqual(findChild(button, "circle").color, Colors[data.fill]) })
            if (data.props.disabled)
                verify(Qt.colorEqual(findChild(button, "roundButton").iconColor, Colors.text_2))
        }

        function test_tool_bar_level_meter() {
            const button = createTemporaryObject(toolBarComponent, root, { micLevel: 1 })
            const meter = findChild(button, "levelMeter")
            compare(meter.height, 48)
            verify(meter.visible)
            button.micLevel = 0
            compare(meter.height, 0)
            button.buttonDown = true
            verify(!meter.visible)
        }

        function test_web_cam_layout() {
            const holder = createTemporaryObject(webCamComponent, root)
            holder.cam.size = HVWebCam.Size.Small
            holder.cam.ratio = HVWebCam.Ratio.Short
            compare(holder.cam.Layout.minimumHeight, 120)
            compare(holder.cam.Layout.maximumHeight, 195)
            compare(holder.cam.Layout.minimumWidth, 160)
            compare(holder.cam.Layout.maximumWidth, 260)
            const frame = findChild(holder.cam, "webCamFrame")
            compare(frame.width, frame.height * 4 / 3)
            compare(frame.children[0].width, frame.width)
        }
    }
}
