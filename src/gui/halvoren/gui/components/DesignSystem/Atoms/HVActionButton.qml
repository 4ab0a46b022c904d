import QtQuick
import QtQuick.Controls.Basic
import gui

// A call to action whose label switches to `actionTextClicked` while its owner sets `clicked`. The
// bool shares its name with the click signal: handlers attach to the signal, reads and writes reach
// the bool.
HVButton {
    id: control

    property color colorHoveredActive: colorHovered
    property string actionText: "Action"
    property string actionTextClicked: "Clicked"
    property bool customColor: false
    property int cornerRadius: 5
    property color textColor: outlineTheme ? Colors.text_1 : Colors.text_2
    property bool clicked: false
    property bool outlineTheme: false

    font: Fonts.small_medium
    colorNormal: customColor ? Colors.text_2 : outlineTheme ? Colors.transparent : Colors.background_light_100
    colorHovered: outlineTheme ? Colors.background_light_20 : Colors.background_light_80
    colorActive: outlineTheme ? Colors.background_light_10 : Colors.background_light_40

    contentItem: Text {
        id: label
        text: control.clicked ? control.actionTextClicked : control.actionText
        textFormat: Text.PlainText
        color: control.textColor
        font: control.font
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    buttonBackground: Rectangle {
        id: backgroundRectangle
        color: control.colorNormal
        radius: control.cornerRadius
        border.width: control.outlineTheme ? 1 : 0
        border.color: control.outlineTheme ? Colors.text_6 : Colors.transparent
    }

    states: [
        State {
            name: "Hover"
            when: control.hovered && !control.clicked
            PropertyChanges { target: backgroundRectangle; color: control.colorHovered }
        },
        State {
            name: "Clicked"
            when: control.clicked && !control.hovered
            PropertyChanges { target: backgroundRectangle; color: control.colorActive }
        },
        State {
            name: "Clicked and hovered"
            when: control.clicked && control.hovered
            PropertyChanges { target: backgroundRectangle; color: control.colorHoveredActive }
        }
    ]

    transitions: Transition {
        ColorAnimation { property: "color"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
