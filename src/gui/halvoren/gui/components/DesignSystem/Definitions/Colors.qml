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
