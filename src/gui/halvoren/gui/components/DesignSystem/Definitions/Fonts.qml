pragma Singleton
import QtQuick

// Every preset prefers no hinting: its font comes from a metrics object that says so.
Item {
    id: root

    component NoHintingMetrics: FontMetrics {
        font.hintingPreference: Font.PreferNoHinting
    }

    readonly property font display_regular_1: internal.display_regular_1_metrics.font
    readonly property real display_regular_1_lineHeight: 100
    readonly property font display_regular_2: internal.display_regular_2_metrics.font
    readonly property real display_regular_2_lineHeight: 83
    readonly property font display_regular_3: internal.display_regular_3_metrics.font
    readonly property real display_regular_3_lineHeight: 68
    readonly property font display_medium_1: internal.display_medium_1_metrics.font
    readonly property real display_medium_1_lineHeight: 100
    readonly property font display_medium_2: internal.display_medium_2_metrics.font
    readonly property real display_medium_2_lineHeight: 83
    readonly property font display_medium_3: internal.display_medium_3_metrics.font
    readonly property real display_medium_3_lineHeight: 68
    readonly property font display_semibold_1: internal.display_semibold_1_metrics.font
    readonly property real display_semibold_1_lineHeight: 100
    readonly property font display_semibold_2: internal.display_semibold_2_metrics.font
    readonly property real display_semibold_2_lineHeight: 83
    readonly property font display_semibold_3: internal.display_semibold_3_metrics.font
    readonly property real display_semibold_3_lineHeight: 68
    readonly property font heading_regular_1: internal.heading_regular_1_metrics.font
    readonly property real heading_regular_1_lineHeight: 58
    readonly property font heading_regular_2: internal.heading_regular_2_metrics.font
    readonly property real heading_regular_2_lineHeight: 52
    readonly property font heading_regular_3: internal.heading_regular_3_metrics.font
    readonly property real heading_regular_3_lineHeight: 40
    readonly property font heading_regular_4: internal.heading_regular_4_metrics.font
    readonly property real heading_regular_4_lineHeight: 34
    readonly property font heading_regular_5: internal.heading_regular_5_metrics.font
    readonly property real heading_regular_5_lineHeight: 34
    readonly property font heading_regular_6: internal.heading_regular_6_metrics.font
    readonly property real heading_regular_6_lineHeight: 28
    readonly property font heading_regular_7: internal.heading_regular_7_metrics.font
    readonly property real heading_regular_7_lineHeight: 22
    readonly property font heading_medium_1: internal.heading_medium_1_metrics.font
    readonly property real heading_medium_1_lineHeight: 58
    readonly property font heading_medium_2: internal.heading_medium_2_metrics.font
    readonly property real heading_medium_2_lineHeight: 52
    readonly property font heading_medium_3: internal.heading_medium_3_metrics.font
    readonly property real heading_medium_3_lineHeight: 40
    readonly property font heading_medium_4: internal.heading_medium_4_metrics.font
    readonly property real heading_medium_4_lineHeight: 34
    readonly property font heading_medium_5: internal.heading_medium_5_metrics.font
    readonly property real heading_medium_5_lineHeight: 34
    readonly property font heading_medium_6: internal.heading_medium_6_metrics.font
    readonly property real heading_medium_6_lineHeight: 28
    readonly property font heading_semibold_1: internal.heading_semibold_1_metrics.font
    readonly property real heading_semibold_1_lineHeight: 58
    readonly property font heading_semibold_2: internal.heading_semibold_2_metrics.font
    readonly property real heading_semibold_2_lineHeight: 52
    readonly property font heading_semibold_3: internal.heading_semibold_3_metrics.font
    readonly property real heading_semibold_3_lineHeight: 40
    readonly property font heading_semibold_4: internal.heading_semibold_4_metrics.font
    readonly property real heading_semibold_4_lineHeight: 34
    readonly property font heading_semibold_5: internal.heading_semibold_5_metrics.font
    readonly property real heading_semibold_5_lineHeight: 34
    readonly property font heading_semibold_6: internal.heading_semibold_6_metrics.font
    readonly property real heading_semibold_6_lineHeight: 28
    readonly property font title_regular_1: internal.title_regular_1_metrics.font
    readonly property real title_regular_1_lineHeight: 28
    readonly property font title_regular_2: internal.title_regular_2_metrics.font
    readonly property real title_regular_2_lineHeight: 24
    readonly property font title_medium_1: internal.title_medium_1_metrics.font
    readonly property real title_medium_1_lineHeight: 28
    readonly property font title_medium_2: internal.title_medium_2_metrics.font
    readonly property real title_medium_2_lineHeight: 24
    readonly property font title_semibold_1: internal.title_semibold_1_metrics.font
    readonly property real title_semibold_1_lineHeight: 28
    readonly property font title_semibold_2: internal.title_semibold_2_metrics.font
    readonly property real title_semibold_2_lineHeight: 24
    readonly property font text_regular_1: internal.text_regular_1_metrics.font
    readonly property real text_regular_1_lineHeight: 24
    readonly property font text_regular_2: internal.text_regular_2_metrics.font
    readonly property real text_regular_2_lineHeight: 22
    readonly property font text_regular_3: internal.text_regular_3_metrics.font
    readonly property real text_regular_3_lineHeight: 16
    readonly property font text_medium_1: internal.text_medium_1_metrics.font
    readonly property real text_medium_1_lineHeight: 24
    readonly property font text_medium_2: internal.text_medium_2_metrics.font
    readonly property real text_medium_2_lineHeight: 22
    readonly property font text_medium_3: internal.text_medium_3_metrics.font
    readonly property real text_medium_3_lineHeight: 16
    readonly property font text_semibold_1: internal.text_semibold_1_metrics.font
    readonly property real text_semibold_1_lineHeight: 24
    readonly property font text_semibold_2: internal.text_semibold_2_metrics.font
    readonly property real text_semibold_2_lineHeight: 22
    readonly property font text_semibold_3: internal.text_semibold_3_metrics.font
    readonly property real text_semibold_3_lineHeight: 16
    readonly property font caption_regular: internal.caption_regular_metrics.font
    readonly property real caption_regular_lineHeight: 20
    readonly property font caption_medium: internal.caption_medium_metrics.font
    readonly property real caption_medium_lineHeight: 20
    readonly property font caption_semibold: internal.caption_semibold_metrics.font
    readonly property real caption_semibold_lineHeight: 20
    readonly property font overline_regular: internal.overline_regular_metrics.font
    readonly property real overline_regular_lineHeight: 13
    readonly property font overline_medium: internal.overline_medium_metrics.font
    readonly property real overline_medium_lineHeight: 13
    readonly property font overline_semibold: internal.overline_semibold_metrics.font
    readonly property real overline_semibold_lineHeight: 13
    readonly property font small_regular: internal.small_regular_metrics.font
    readonly property real small_regular_lineHeight: 17
    readonly property font small_medium: internal.small_medium_metrics.font
    readonly property real small_medium_lineHeight: 17
    readonly property font small_semibold: internal.small_semibold_metrics.font
    readonly property real small_semibold_lineHeight: 17
    readonly property font watermark_main: internal.watermark_main_metrics.font
    readonly property font toast_regular: internal.toast_regular_metrics.font

    QtObject {
        id: internal
        readonly property FontLoaders loaders: FontLoaders {}

        readonly property NoHintingMetrics display_regular_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 83
        }
        readonly property NoHintingMetrics display_regular_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 69
        }
        readonly property NoHintingMetrics display_regular_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 57
        }
        readonly property NoHintingMetrics display_medium_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 83
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics display_medium_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 69
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics display_medium_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 57
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics display_semibold_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 83
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics display_semibold_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 69
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics display_semibold_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 57
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics heading_regular_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 48
        }
        readonly property NoHintingMetrics heading_regular_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 40
            font.letterSpacing: -0.16
        }
        readonly property NoHintingMetrics heading_regular_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 33
        }
        readonly property NoHintingMetrics heading_regular_4_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 28
        }
        readonly property NoHintingMetrics heading_regular_5_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 23
        }
        readonly property NoHintingMetrics heading_regular_6_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 19
        }
        readonly property NoHintingMetrics heading_regular_7_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 15
        }
        readonly property NoHintingMetrics heading_medium_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 48
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics heading_medium_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 40
            font.weight: Font.Medium
            font.letterSpacing: -0.16
        }
        readonly property NoHintingMetrics heading_medium_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 33
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics heading_medium_4_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 28
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics heading_medium_5_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 23
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics heading_medium_6_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 19
            font.weight: Font.Medium
        }
        readonly property NoHintingMetrics heading_semibold_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 48
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics heading_semibold_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 40
            font.weight: Font.DemiBold
            font.letterSpacing: -0.16
        }
        readonly property NoHintingMetrics heading_semibold_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 33
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics heading_semibold_4_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 28
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics heading_semibold_5_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 23
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics heading_semibold_6_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 19
            font.weight: Font.DemiBold
        }
        readonly property NoHintingMetrics title_regular_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 16
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics title_regular_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 14
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics title_medium_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 16
            font.weight: Font.Medium
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics title_medium_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 14
            font.weight: Font.Medium
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics title_semibold_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 16
            font.weight: Font.DemiBold
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics title_semibold_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_regular_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 16
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_regular_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 13
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_regular_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 10
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_medium_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 16
            font.weight: Font.Medium
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_medium_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 13
            font.weight: Font.Medium
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_medium_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 10
            font.weight: Font.Medium
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_semibold_1_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 16
            font.weight: Font.DemiBold
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_semibold_2_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics text_semibold_3_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics caption_regular_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 14
            font.letterSpacing: 0.64
        }
        readonly property NoHintingMetrics caption_medium_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 14
            font.weight: Font.Medium
            font.letterSpacing: 0.64
        }
        readonly property NoHintingMetrics caption_semibold_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.letterSpacing: 0.64
        }
        readonly property NoHintingMetrics overline_regular_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 9
            font.letterSpacing: 1
            font.wordSpacing: 1.44
            font.capitalization: Font.AllUppercase
        }
        readonly property NoHintingMetrics overline_medium_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 9
            font.weight: Font.Medium
            font.letterSpacing: 1
            font.wordSpacing: 1.44
            font.capitalization: Font.AllUppercase
        }
        readonly property NoHintingMetrics overline_semibold_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 9
            font.weight: Font.DemiBold
            font.letterSpacing: 1
            font.wordSpacing: 1.44
            font.capitalization: Font.AllUppercase
        }
        readonly property NoHintingMetrics small_regular_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_regular.font.family
            font.pixelSize: 12
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics small_medium_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_medium.font.family
            font.pixelSize: 12
            font.weight: Font.Medium
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics small_semibold_metrics: NoHintingMetrics {
            font.family: internal.loaders.ui_sans_semibold.font.family
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics watermark_main_metrics: NoHintingMetrics {
            font.family: internal.loaders.accent_sans_regular.font.family
            font.pixelSize: 52
            font.weight: Font.Bold
            font.letterSpacing: 0.32
        }
        readonly property NoHintingMetrics toast_regular_metrics: NoHintingMetrics {
            font.family: internal.loaders.accent_sans_regular.font.family
            font.pixelSize: 13
        }
    }
}
