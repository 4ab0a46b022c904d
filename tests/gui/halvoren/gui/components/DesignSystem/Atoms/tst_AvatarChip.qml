import QtQuick
import QtTest
import gui

// Avatar badges and sizes; chip types, clicks, entry and hover under its own mouse area.
Item {
    id: root
    width: 640
    height: 360

    Component { id: avatarComponent; HVAvatar {} }
    Component {
        id: chipComponent
        HVChip {
            property int clicks: 0
            property int entries: 0
            x: 20; y: 20
            onClicked: clicks += 1
            onEntered: entries += 1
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
        name: "AvatarChip"
        when: windowShown

        function test_avatar_data() {
            return [
                { tag: "defaults", type: HVAvatar.AvatarType.Overflow, muted: false, speaker: false, size: 75, font: "heading_regular_3", badge: false },
                { tag: "list view", type: HVAvatar.AvatarType.ListView, muted: false, speaker: false, size: 28, font: "text_regular_2", badge: false },
                { tag: "active speaker", type: 1, muted: false, speaker: true, size: 28, font: "text_regular_2", badge: true, padding: 3, fill: "background_light_100", icon: "active_speaker", reach: 8, below: 6 },
                { tag: "muted wins", type: 0, muted: true, speaker: true, size: 75, font: "heading_regular_3", badge: true, padding: 2, fill: "system_warning_4", icon: "microphone_crossed", reach: 3, below: 0 },
            ]
        }
        function test_avatar(data) {
            const avatar = createTemporaryObject(avatarComponent, root, { avatarType: data.type, isMuted: data.muted, isActiveSpeaker: data.speaker })
            compare(avatar.width, data.size)
            compare(avatar.height, data.size)
            const text = findChild(avatar, "avatarText")
            compare(text.text, "--")
            compare(text.font.pixelSize, Fonts[data.font].pixelSize)
            const badge = findChild(avatar, "avatarBadge")
            compare(badge.visible, data.badge)
            if (data.badge) {
                compare(badge.padding, data.padding)
                verify(Qt.colorEqual(badge.backgroundColor, Colors[data.fill]))
                compare(badge.iconSource, IconSources.filled[data.icon])
                // On the small list avatar the badge sits on the circle's edge, clear of the initials.
                compare(badge.x + badge.width, avatar.width + data.reach)
                compare(badge.y + badge.height, avatar.height + data.below)
            }
        }

        function test_chip_types_data() {
            return [
                { tag: "regular name", type: 0, font: "text_medium_1", v: 8, fill: "background_dark_80", hover: "background_light_10", icon: false },
                { tag: "small name", type: 1, font: "small_medium", v: 4, fill: "background_dark_80", hover: "background_light_10", icon: false },
                { tag: "panel info", type: 2, font: "text_medium_2", v: 3, fill: "background_dark_60", hover: "background_light_5", icon: true },
                { tag: "out of range", type: 5, font: "text_medium_2", v: 3, fill: "background_dark_80", hover: "background_light_10", icon: false },
            ]
        }
        function test_chip_types(data) {
            const chip = createTemporaryObject(chipComponent, root, { chipType: data.type })
            compare(chip.chipFont.pixelSize, Fonts[data.font].pixelSize)
            compare(chip.verticalPadding, data.v)
            compare(chip.horizontalPadding, 12)
            verify(Qt.colorEqual(chip.background.color, Colors[data.fill]))
            verify(Qt.colorEqual(chip.chipHoverBackgroundColor, Colors[data.hover]))
            compare(findChild(chip, "chipIcon").visible, data.icon)
        }

        function test_chip_clicks_entry_and_hover() {
            const chip = createTemporaryObject(chipComponent, root)
            mouseMove(root, 600, 300)
            mouseMove(chip, chip.width / 2, chip.height / 2)
            tryCompare(chip, "entries", 1)
            // The owner reads the chip's hovered though its mouse area covers it.
            tryCompare(chip, "hovered", true)
            verify(Qt.colorEqual(chip.background.color, Colors.background_light_10))
            mouseClick(chip)
            compare(chip.clicks, 1)
            mouseClick(chip, chip.width / 2, chip.height / 2, Qt.RightButton)
            compare(chip.clicks, 1)
            mouseMove(root, 600, 300)
            tryCompare(chip, "hovered", false)
            verify(Qt.colorEqual(chip.background.color, Colors.background_dark_80))
        }

        function test_chip_without_hover_colour() {
            const chip = createTemporaryObject(chipComponent, root, { hoverEnabled: false })
            mouseMove(root, 600, 300)
            mouseMove(chip, chip.width / 2, chip.height / 2)
            tryCompare(chip, "entries", 1)
            verify(Qt.colorEqual(chip.background.color, Colors.background_dark_80))
            mouseClick(chip)
            compare(chip.clicks, 1)
        }

        function test_chip_elides_at_half_the_parent() {
            const chip = createTemporaryObject(chipComponent, root, { chipText: "A very long participant name that will not fit at all into half of the width of this window" })
            const label = findChild(chip, "chipLabel")
            compare(chip.maxLength, 320)
            tryCompare(label, "width", 320)
            verify(label.truncated)
        }

        // The chip's own area lies over its text and takes the hover; a cut text still shows whole in
        // the tooltip of its label, and a click on the text still is the chip's.
        function test_chip_cut_text_shows_whole_in_its_tooltip_data() {
            return [
                { tag: "cut address", text: "a.very.long.address.of.someone@example.invalid.and.more.of.it.here", shows: true },
                { tag: "whole count", text: "12", shows: false },
            ]
        }
        function test_chip_cut_text_shows_whole_in_its_tooltip(data) {
            const chip = createTemporaryObject(chipComponent, root, { chipText: data.text })
            const label = findChild(chip, "chipLabel")
            mouseMove(root, 600, 300)
            mouseMove(label, 5, label.height / 2)
            tryCompare(chip, "hovered", true)
            if (data.shows) {
                verify(label.truncated)
                tryVerify(function() { return label.tooltip !== null && label.tooltip.visible }, 2000)
                compare(label.tooltip.contentItem.text, data.text)
                mouseMove(root, 600, 300)
                tryCompare(label.tooltip, "visible", false)
            } else {
                wait(400)
                verify(label.tooltip === null || !label.tooltip.visible)
            }
            mouseClick(label, 5, label.height / 2)
            compare(chip.clicks, 1)
        }

        function test_chip_icon_takes_no_room_when_hidden() {
            const chip = createTemporaryObject(chipComponent, root, { chipType: HVChip.ChipType.PanelInfo, chipText: "3" })
            tryVerify(function() { return chip.implicitWidth > 16 + 5 })
            const withIcon = chip.implicitWidth
            chip.showIcon = false
            tryVerify(function() { return chip.implicitWidth <= withIcon - 16 - 5 })
        }
    }
}
