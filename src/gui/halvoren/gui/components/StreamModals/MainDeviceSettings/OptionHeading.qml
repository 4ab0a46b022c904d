import QtQuick
import QtQuick.Layouts
import gui

// A heading over a row of option pills in a device picker's popup.
HVLabel {
    property bool small: false

    Layout.topMargin: 15
    color: Colors.text_6
    font: small ? Fonts.overline_medium : Fonts.small_medium
}
