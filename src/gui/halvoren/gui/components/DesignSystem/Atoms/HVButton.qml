import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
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
    // Reached by Tab (a click leaves the keyboard where it was); Space or Return then presses it.
    focusPolicy: Qt.TabFocus
    // (This Qt's buttons have no click(): the signal itself, raised by name, since a button with a bool
    // `clicked` of its own hides it here.)
    Keys.onReturnPressed: ButtonSignals.click(control)
    Keys.onEnterPressed: ButtonSignals.click(control)
    background: buttonBackground
    icon.source: iconSource
    icon.width: iconWidth
    icon.height: iconHeight
    // A transparent icon colour draws the image in its own colours.
    icon.color: isColorImage ? "transparent" : iconColor
    display: AbstractButton.TextBesideIcon
    text: buttonText
    palette.text: iconColor

    // Icon and label as the style's would place them, but the label shows its text as it is: the
    // style's own label reads markup, so a name holding an image tag would fetch it (and can crash).
    contentItem: Row {
        spacing: control.spacing

        IconImage {
            objectName: "buttonIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.display !== AbstractButton.TextOnly && String(control.icon.source) !== ""
            source: control.icon.source
            sourceSize.width: control.icon.width
            sourceSize.height: control.icon.height
            color: control.icon.color
        }

        Text {
            objectName: "buttonLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.display !== AbstractButton.IconOnly && text !== ""
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.palette.text
        }
    }

    Binding on font.pixelSize {
        when: control.textSize > 0
        value: control.textSize
    }

    HVHoverHandler {
        cursorShape: Qt.PointingHandCursor
        enabled: control.enabled
    }

    // Focus reached by the keyboard (Tab) shows as a light ring just outside the button.
    Rectangle {
        objectName: "focusRing"
        readonly property real shapeRadius: control.background && control.background.radius !== undefined
                                            ? control.background.radius : 0
        anchors.fill: parent
        anchors.margins: -3
        radius: Math.min(shapeRadius + 3, Math.min(width, height) / 2)
        color: "transparent"
        border.width: 2
        border.color: Colors.text_1
        visible: control.visualFocus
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
