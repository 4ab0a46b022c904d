import QtQuick
import QtQuick.Controls.Basic
import gui

// A filled text button in three sizes and two themes. Unknown sizes count as Small, unknown themes
// as Light.
HVButton {
    id: control

    enum Size {
        Small,
        Medium,
        Large
    }
    enum Theme {
        Dark,
        Light
    }

    property int theme: HVBackgroundButton.Theme.Dark
    property int size: HVBackgroundButton.Size.Small
    readonly property bool lightTheme: theme !== HVBackgroundButton.Theme.Dark

    buttonText: "Save"
    iconSource: ""
    iconSize: 16
    iconColor: lightTheme ? Colors.text_2 : Colors.text_1
    font: size === HVBackgroundButton.Size.Medium ? Fonts.caption_medium
        : size === HVBackgroundButton.Size.Large ? Fonts.text_medium_1 : Fonts.small_medium
    horizontalPadding: size === HVBackgroundButton.Size.Large ? 12 : 9
    verticalPadding: size === HVBackgroundButton.Size.Medium ? 6 : size === HVBackgroundButton.Size.Large ? 8 : 4

    background: Rectangle {
        radius: 4
        color: !control.enabled ? (control.lightTheme ? Colors.background_light_20 : Colors.background_light_5)
            : control.hovered ? (control.lightTheme ? Colors.background_light_80 : Colors.background_light_20)
            : (control.lightTheme ? Colors.background_light_100 : Colors.background_light_10)
    }

    contentItem: Text {
        text: control.buttonText
        textFormat: Text.PlainText
        font: control.font
        color: control.lightTheme ? Colors.text_2 : control.enabled ? Colors.text_1 : Colors.text_6
    }
}
