import QtQuick
import gui

// A value or option of the device pickers: an outlined label in the lobby, a filled chip in the modal.
HVLabelPill {
    id: pill

    // The modal's compact look.
    property bool small: false

    implicitHeight: small ? 16 : 24
    textFont: small ? Fonts.overline_regular : Fonts.small_medium
    borderEnabled: !small
    mainColor: small && selected ? Colors.text_2 : Colors.text_1
    textPadding: small ? 6 : 10

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: height / 2
        visible: pill.small
        color: pill.selected ? Colors.background_light_80 : Colors.background_light_5
    }
}
