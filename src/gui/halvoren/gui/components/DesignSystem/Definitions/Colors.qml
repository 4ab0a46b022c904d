pragma Singleton
import QtQuick

// Eight hex digits carry the alpha byte first (Qt's colour-string rule).
QtObject {
    readonly property color background_dark_100: "#ff0f0f0f"
    readonly property color background_dark_80: "#cc0f0f0f"
    readonly property color background_dark_60: "#990f0f0f"
    readonly property color background_dark_40: "#660f0f0f"
    readonly property color background_dark_20: "#330f0f0f"

    readonly property color background_light_100: "#fff9fafb"
    readonly property color background_light_80: "#ccf9fafb"
    readonly property color background_light_60: "#99f9fafb"
    readonly property color background_light_40: "#66f9fafb"
    readonly property color background_light_20: "#33f9fafb"
    readonly property color background_light_10: "#1af9fafb"
    readonly property color background_light_5: "#0df9fafb"

    readonly property color background_theme_light: "#1F1F1F"
    readonly property color background_theme_dark: "#0F0F0F"
    readonly property color background_theme_med: "#181818"
    readonly property color background_theme_light_stroke: "#2B2B2B"
    readonly property color background_theme_dark_stroke: "#1B1B1B"
    readonly property color background_theme_med_stroke: "#282828"

    readonly property color text_1: "#ffffffff"
    readonly property color text_2: "#ff0f0f0f"
    readonly property color text_3: "#cc0f0f0f"
    readonly property color text_4: "#990f0f0f"
    readonly property color text_5: "#800f0f0f"
    readonly property color text_6: "#66ffffff"
    readonly property color text_7: "#80ffffff"
    readonly property color text_8: "#99ffffff"
    readonly property color text_9: "#b3ffffff"
    readonly property color text_10: "#ccffffff"

    readonly property color text_disabled: "#484848"
    readonly property color text_disabled_1: "#7f7f7f"

    readonly property color transparent: "#00000000"
    readonly property color display_background: "#F10f0f0f"
    readonly property color comboBox_background: "#252525"
    readonly property color comboBox_hover: "#363635"

    readonly property color elevation_shadow: "#4d1b1c1e"
    readonly property color elevation_inset: "#2eFFFFFF"

    // Shared by controls in several places. A colour first written as fractions stays so: it holds 16 bits a
    // channel, and the nearest hex would not be the same colour.
    readonly property color tooltip_background: Qt.rgba(0.2, 0.2, 0.2, 0.8)
    readonly property color menu_item_hovered: Qt.rgba(1, 1, 1, 0.12)
    readonly property color dropdown_stroke: "#1eFFFFFF"
    readonly property color dropdown_popup_background: "#00ffffff"
    readonly property color slider_handle: "#D9D9D9"
    readonly property color scrollbar_handle: Qt.rgba(0.69, 0.69, 0.69, 0.5)

    // A button that starts something (a connected app, a stream-only bar's tool) and, while it runs, stops it.
    readonly property color action_start: "#74CD72"
    readonly property color action_start_hovered: "#388E3C"
    readonly property color action_stop: "#FC2C03"
    readonly property color action_stop_hovered: "#D32F2F"

    readonly property color window_minimize_hovered: "#388E3C"
    readonly property color window_minimize_hovered_stroke: "#74CD72"

    // A stream tile without video: the sender's initials in a ring.
    readonly property color stream_initials_background: "#313131"
    readonly property color stream_initials_stroke: Qt.rgba(0.39, 0.39, 0.39, 0.5)
    readonly property color stream_initials_text: "#C4C4C4"

    readonly property color play_bar_band: Qt.rgba(0.07, 0.07, 0.07, 0.25)
    readonly property color play_bar_track: Qt.rgba(1, 1, 1, 0.25)
    readonly property color play_bar_scrubber_handle: "#f6f6f6"
    readonly property color play_bar_scrubber_handle_stroke: "#bdbebf"
    readonly property color play_bar_preview_stroke: Qt.rgba(1, 1, 1, 0.5)
    readonly property color play_bar_preview_loading: Qt.rgba(0, 0, 0, 0.5)

    readonly property color volume_background: Qt.rgba(0, 0, 0, 0.6)
    readonly property color volume_stroke: Qt.rgba(0.4, 0.4, 0.4, 0.6)
    readonly property color volume_meter_divider: Qt.rgba(1, 1, 1, 0.24)
    readonly property color volume_level_normal: "#06FF00"
    readonly property color volume_level_loud: "#FFB74D"
    readonly property color volume_level_peak: "#FF003D"

    readonly property color stream_only_background: "#000000"
    readonly property color stream_only_bar_background: Qt.rgba(0, 0, 0, 0.4)
    readonly property color stream_only_menu_background: "#424242"

    readonly property color lobby_fade_in: "#000000"
    readonly property color loading_room_background: Qt.rgba(0, 0, 0, 1)
    readonly property color loading_room_track: Qt.rgba(1, 1, 1, 0.13)
    readonly property color loading_room_bar_1: Qt.rgba(255 / 255, 107 / 255, 0, 0.30)
    readonly property color loading_room_bar_2: Qt.rgba(255 / 255, 0, 214 / 255, 0.30)
    readonly property color loading_room_bar_3: Qt.rgba(82 / 255, 0, 255 / 255, 0.30)
    readonly property color loading_room_bar_4: Qt.rgba(0, 102 / 255, 255 / 255, 0.30)

    // The landing picture's edge cycles through these, in order.
    readonly property color landing_edge_1: "#FC0303"
    readonly property color landing_edge_2: "#FC8903"
    readonly property color landing_edge_3: "#FCF203"
    readonly property color landing_edge_4: "#80FC03"
    readonly property color landing_edge_5: "#0384FC"
    readonly property color landing_edge_6: "#6203FC"
    readonly property color landing_edge_7: "#FC03F2"

    // The picker's two greys beside its named colours; a drawing carries the colour itself.
    readonly property color drawing_swatch_dark_grey: "#333333"
    readonly property color drawing_swatch_light_grey: "#F0F0F0"

    readonly property color layout_option_tile: "#333333"
    readonly property color recording_layout_preview: "#000000"
    readonly property color calendar_range_day_text: "#0E0E0F"
    readonly property color dashboard_secondary_text: "#a8a8a8"
    readonly property color dashboard_create_room: "#d32f2f"
    readonly property color screenshare_frame: "#1975d2"
    // Read into rich text as #rrggbb.
    readonly property color chat_edited_note: "#999999"
    readonly property color chat_link_hovered: "#cccccc"

    readonly property color toast_error: "#DC2626"
    readonly property color toast_warning: "#D97706"
    readonly property color toast_success: "#059669"
    readonly property color toast_info: "#2563EB"

    readonly property color system_warning_1: "#7F1D1D"
    readonly property color system_warning_2: "#991B1B"
    readonly property color system_warning_3: "#B91C1C"
    readonly property color system_warning_4: "#DC2626"
    readonly property color system_warning_5: "#EF4444"
    readonly property color system_warning_6: "#F87171"
    readonly property color system_warning_7: "#FCA5A5"
    readonly property color system_warning_8: "#FECACA"
    readonly property color system_warning_9: "#FEE2E2"
    readonly property color system_warning_10: "#FEF2F2"

    readonly property color system_error_1: "#78350F"
    readonly property color system_error_2: "#92400E"
    readonly property color system_error_3: "#B45309"
    readonly property color system_error_4: "#D97706"
    readonly property color system_error_5: "#F59E0B"
    readonly property color system_error_6: "#FBBF24"
    readonly property color system_error_7: "#FCD34D"
    readonly property color system_error_8: "#FDE68A"
    readonly property color system_error_9: "#FEF3C7"
    readonly property color system_error_10: "#FFFBEB"

    readonly property color system_success_1: "#064E3B"
    readonly property color system_success_2: "#065F46"
    readonly property color system_success_3: "#047857"
    readonly property color system_success_4: "#059669"
    readonly property color system_success_5: "#10B981"
    readonly property color system_success_6: "#34D399"
    readonly property color system_success_7: "#6EE7B7"
    readonly property color system_success_8: "#A7F3D0"
    readonly property color system_success_9: "#D1FAE5"
    readonly property color system_success_10: "#ECFDF5"

    readonly property color system_info_1: "#1E3A8A"
    readonly property color system_info_2: "#1E40AF"
    readonly property color system_info_3: "#1D4ED8"
    readonly property color system_info_4: "#2563EB"
    readonly property color system_info_5: "#3B82F6"
    readonly property color system_info_6: "#60A5FA"
    readonly property color system_info_7: "#93C5FD"
    readonly property color system_info_8: "#BFDBFE"
    readonly property color system_info_9: "#DBEAFE"
    readonly property color system_info_10: "#EFF6FF"

    readonly property color gradient_1_color_1: "#3137A8"
    readonly property color gradient_1_color_2: "#FFCDB9"
    readonly property color gradient_2_color_1: "#3137A8"
    readonly property color gradient_2_color_2: "#2FC3FC"
    readonly property color gradient_3_color_1: "#ED61CB"
    readonly property color gradient_3_color_2: "#00ABF7"
    readonly property color gradient_4_color_1: "#CAB6FF"
    readonly property color gradient_4_color_2: "#9C8CFF"
    readonly property color gradient_5_color_1: "#E3675D"
    readonly property color gradient_5_color_2: "#FFEDA1"
    readonly property color gradient_6_color_1: "#005EB4"
    readonly property color gradient_6_color_2: "#ABEA83"
    readonly property color gradient_7_color_1: "#AA30A1"
    readonly property color gradient_7_color_2: "#FFC2E0"
    readonly property color gradient_8_color_1: "#BE4241"
    readonly property color gradient_8_color_2: "#FFCAB1"

    readonly property Gradient gradient_1: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0.072; color: gradient_1_color_1 }
        GradientStop { position: 1.032; color: gradient_1_color_2 }
    }
    readonly property Gradient gradient_2: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: -0.116; color: gradient_2_color_1 }
        GradientStop { position: 1.0; color: gradient_2_color_2 }
    }
    readonly property Gradient gradient_3: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: -0.116; color: gradient_3_color_1 }
        GradientStop { position: 1.165; color: gradient_3_color_2 }
    }
    readonly property Gradient gradient_4: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: -0.059; color: gradient_4_color_1 }
        GradientStop { position: 1.192; color: gradient_4_color_2 }
    }
    readonly property Gradient gradient_5: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: -0.084; color: gradient_5_color_1 }
        GradientStop { position: 1.126; color: gradient_5_color_2 }
    }
    readonly property Gradient gradient_6: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: -0.116; color: gradient_6_color_1 }
        GradientStop { position: 1.0; color: gradient_6_color_2 }
    }
    readonly property Gradient gradient_7: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: -0.116; color: gradient_7_color_1 }
        GradientStop { position: 1.148; color: gradient_7_color_2 }
    }
    readonly property Gradient gradient_8: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: -0.048; color: gradient_8_color_1 }
        GradientStop { position: 0.938; color: gradient_8_color_2 }
    }
}
