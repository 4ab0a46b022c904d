import QtQuick

// Loading a file adds its face to the application's fonts, used by a preset or not.
QtObject {
    property FontLoader ui_sans_regular: FontLoader { source: "qrc:/halvoren/gui/resources/fonts/UiSans-Regular.otf" }
    property FontLoader ui_sans_medium: FontLoader { source: "qrc:/halvoren/gui/resources/fonts/UiSans-Medium.otf" }
    property FontLoader ui_sans_semibold: FontLoader { source: "qrc:/halvoren/gui/resources/fonts/UiSans-SemiBold.otf" }
    property FontLoader accent_sans_regular: FontLoader { source: "qrc:/halvoren/gui/resources/fonts/AccentSans-Regular.ttf" }
    property FontLoader accent_sans_bolder: FontLoader { source: "qrc:/halvoren/gui/resources/fonts/AccentSans-Bolder.ttf" }
    property FontLoader accent_sans_mono_regular: FontLoader { source: "qrc:/halvoren/gui/resources/fonts/AccentSansMono-Regular.ttf" }
}
