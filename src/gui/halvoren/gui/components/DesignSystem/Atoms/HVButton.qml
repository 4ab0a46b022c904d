import QtQuick
import QtQuick.Controls.Basic
import gui

// The base button: icon and label in one state colour, the pointing hand while enabled.
ItemDelegate {
    id: control

    property int iconSize: 24
    property int iconWidth: iconSize
    property int iconHeight: iconSize
    property url iconSource: ""
    property bool isColorImage: false
    property color iconColor: !control.enabled ? colorDisabled
        : (control.pressed || control.checked) ? colorActive
        : control.hovered ? colorHovered : colorNormal
    // 0 keeps the pixel size of the font the button already has.
    property int textSize: 0
    property string buttonText: ""
    property color colorNormal: Colors.text_6
    property color colorHovered: Colors.text_9
    property color colorActive: Colors.text_1
    property color colorDisabled: Colors.background_light_20
    property Rectangle buttonBackground: null
    // Read once, when the button is complete.
    property bool noPadding: false

    enabled: true
    background: buttonBackground
    icon.source: iconSource
    icon.width: iconWidth
    icon.height: iconHeight
    // A transparent icon colour draws the image in its own colours.
    icon.color: isColorImage ? "transparent" : iconColor
    display: AbstractButton.TextBesideIcon
    text: buttonText
    palette.text: iconColor

    Binding on font.pixelSize {
        when: control.textSize > 0
        value: control.textSize
    }

    HVHoverHandler {
        cursorShape: Qt.PointingHandCursor
        enabled: control.enabled
    }

    Component.onCompleted: {
        if (noPadding) {
            padding = 0
            leftPadding = 0
            rightPadding = 0
            topPadding = 0
            bottomPadding = 0
        }
    }
}
