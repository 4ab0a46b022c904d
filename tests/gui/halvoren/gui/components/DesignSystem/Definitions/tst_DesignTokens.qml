import QtQuick
import QtTest
import gui

// The token values documents rely on, where a slip would go unnoticed on screen.
TestCase {
    name: "DesignTokens"

    function test_colours_data() {
        return [
            { tag: "alpha first", token: "display_background", r: 0x0f, g: 0x0f, b: 0x0f, a: 0xf1 },
            { tag: "transparent", token: "transparent", r: 0, g: 0, b: 0, a: 0 },
            { tag: "opaque six digits", token: "background_theme_light", r: 0x1f, g: 0x1f, b: 0x1f, a: 0xff },
            { tag: "light 5 percent", token: "background_light_5", r: 0xf9, g: 0xfa, b: 0xfb, a: 0x0d },
            { tag: "red ramp is warning", token: "system_warning_4", r: 0xdc, g: 0x26, b: 0x26, a: 0xff },
            { tag: "amber ramp is error", token: "system_error_4", r: 0xd9, g: 0x77, b: 0x06, a: 0xff },
        ]
    }
    function test_colours(data) {
        const c = Colors[data.token]
        compare(Math.round(c.r * 255), data.r)
        compare(Math.round(c.g * 255), data.g)
        compare(Math.round(c.b * 255), data.b)
        compare(Math.round(c.a * 255), data.a)
    }

    // Documents once wrote these colours themselves; the tokens keep every channel as it was, alpha
    // included, down to the 16 bits a colour made from fractions holds.
    function test_tokensKeepTheColoursDocumentsHad_data() {
        return [
            { tag: "alpha first", token: "dropdown_stroke", colour: "#1eFFFFFF" },
            { tag: "clear white is not clear black", token: "dropdown_popup_background", colour: "#00ffffff" },
            { tag: "start", token: "action_start", colour: "#74CD72" },
            { tag: "stop hovered", token: "action_stop_hovered", colour: "#D32F2F" },
            { tag: "black", token: "stream_only_background", colour: "#000" },
            { tag: "tooltip", token: "tooltip_background", colour: Qt.rgba(0.2, 0.2, 0.2, 0.8) },
            { tag: "fraction between 8-bit steps", token: "volume_meter_divider", colour: Qt.rgba(1, 1, 1, 0.24) },
            { tag: "thirds of 255", token: "loading_room_bar_3", colour: Qt.rgba(82 / 255, 0, 255 / 255, 0.30) },
            { tag: "initials ring", token: "stream_initials_stroke", colour: Qt.rgba(0.39, 0.39, 0.39, 0.5) },
        ]
    }
    function test_tokensKeepTheColoursDocumentsHad(data) {
        const token = Colors[data.token]
        const colour = typeof data.colour === "string" ? Qt.color(data.colour) : data.colour
        for (const channel of ["r", "g", "b", "a"])
            compare(Math.round(token[channel] * 65535), Math.round(colour[channel] * 65535), channel)
    }

    // Rich text reads a token as CSS: six digits when opaque, as the documents wrote them before.
    function test_tokensInRichText_data() {
        return [
            { tag: "link", token: "text_1", css: "color:#ffffff;" },
            { tag: "edited mark", token: "chat_edited_note", css: "color:#999999;" },
            { tag: "hovered link", token: "chat_link_hovered", css: "color:#cccccc;" },
        ]
    }
    function test_tokensInRichText(data) {
        compare("color:" + Colors[data.token] + ";", data.css)
    }

    function test_toastsEqualTheirRamps_data() {
        return [
            { tag: "error", toast: "toast_error", ramp: "system_warning_4" },
            { tag: "warning", toast: "toast_warning", ramp: "system_error_4" },
            { tag: "success", toast: "toast_success", ramp: "system_success_4" },
            { tag: "info", toast: "toast_info", ramp: "system_info_4" },
        ]
    }
    function test_toastsEqualTheirRamps(data) {
        verify(Qt.colorEqual(Colors[data.toast], Colors[data.ramp]))
    }

    function test_gradients_data() {
        return [
            { tag: "1", n: 1, vertical: false, first: 0.072, second: 1.032 },
            { tag: "2 below zero", n: 2, vertical: false, first: -0.116, second: 1.0 },
            { tag: "4 vertical", n: 4, vertical: true, first: -0.059, second: 1.192 },
            { tag: "8", n: 8, vertical: false, first: -0.048, second: 0.938 },
        ]
    }
    function test_gradients(data) {
        const g = Colors["gradient_" + data.n]
        compare(g.orientation, data.vertical ? Gradient.Vertical : Gradient.Horizontal)
        compare(g.stops.length, 2)
        fuzzyCompare(g.stops[0].position, data.first, 1e-6)
        fuzzyCompare(g.stops[1].position, data.second, 1e-6)
        verify(Qt.colorEqual(g.stops[0].color, Colors["gradient_" + data.n + "_color_1"]))
        verify(Qt.colorEqual(g.stops[1].color, Colors["gradient_" + data.n + "_color_2"]))
    }

    function test_fontPresets_data() {
        return [
            { tag: "heading 7 regular only", preset: "heading_regular_7", size: 15, line: 22, spacing: 0, family: "Inter" },
            { tag: "heading 2 spacing", preset: "heading_medium_2", size: 40, line: 52, spacing: -0.16, family: "Inter",
              weight: Font.Medium },
            { tag: "heading 3 no spacing", preset: "heading_semibold_3", size: 33, line: 40, spacing: 0, family: "Inter",
              weight: Font.DemiBold },
            { tag: "display", preset: "display_regular_1", size: 83, line: 100, spacing: 0, family: "Inter" },
            { tag: "caption", preset: "caption_medium", size: 14, line: 20, spacing: 0.64, family: "Inter" },
            { tag: "watermark", preset: "watermark_main", size: 52, spacing: 0.32, family: "DejaVu Sans", weight: Font.Bold },
            { tag: "toast", preset: "toast_regular", size: 13, spacing: 0, family: "DejaVu Sans" },
        ]
    }
    function test_fontPresets(data) {
        const f = Fonts[data.preset]
        tryCompare(Fonts[data.preset], "family", data.family)
        compare(f.pixelSize, data.size)
        // Qt keeps spacing in 1/64 pixel.
        fuzzyCompare(f.letterSpacing, data.spacing, 1 / 64)
        compare(f.hintingPreference, Font.PreferNoHinting)
        if (data.weight !== undefined)
            compare(f.weight, data.weight)
        if (data.line !== undefined)
            compare(Fonts[data.preset + "_lineHeight"], data.line)
        else
            compare(Fonts[data.preset + "_lineHeight"], undefined)
    }

    function test_headingTiersStopAtSixAboveRegular() {
        compare(Fonts.heading_medium_7, undefined)
        compare(Fonts.heading_semibold_7, undefined)
        verify(Fonts.heading_regular_7 !== undefined)
    }

    function test_overlineIsCapitalised() {
        compare(Fonts.overline_semibold.capitalization, Font.AllUppercase)
        fuzzyCompare(Fonts.overline_semibold.wordSpacing, 1.44, 1 / 64)
        fuzzyCompare(Fonts.overline_semibold.letterSpacing, 1, 1 / 64)
    }

    function test_iconAddresses_data() {
        return [
            { tag: "chip", value: IconSources.chips.beta, address: "qrc:/icons/beta-chip.svg" },
            { tag: "filled", value: IconSources.filled.play, address: "qrc:/icons/filled/play.svg" },
            { tag: "outline", value: IconSources.outline.search, address: "qrc:/icons/outline/search.svg" },
            { tag: "drawings", value: IconSources.drawings.delete_all, address: "qrc:/icons/drawings/delete_all.svg" },
            { tag: "ellipse under icons", value: IconSources.images.loadingEllipse, address: "qrc:/icons/LoadingEllipse.svg" },
            { tag: "image", value: IconSources.images.redoDisabled, address: "qrc:/images/DrawRedoDisabled.png" },
        ]
    }
    function test_iconAddresses(data) {
        compare(data.value.toString(), data.address)
    }

    function test_elevation() {
        const s = Elevation.shadow_inner_blur
        compare(s.box_shadow.radius, 12.0)
        compare(s.box_shadow.color, "#4d1b1c1e")
        verify(Qt.colorEqual(s.box_shadow.inset_color, "#2eFFFFFF"))
        compare(s.box_shadow.samples, 25)
        compare(s.backdrop_filter, "blur(30px);")
    }

    function test_roomModes() {
        compare([Types.RoomMode.Conference, Types.RoomMode.StreamOnly, Types.RoomMode.ViewOnly,
                 Types.RoomMode.Recording], [0, 1, 2, 3])
    }
}
