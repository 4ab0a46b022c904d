import QtQuick
import QtQuick.Controls.Basic
import gui

// A radio button whose checked state belongs to its user: the overlay takes every left click, so the
// control never toggles itself.
RadioButton {
    id: control

    property bool disabled: false
    property color iconColor: disabled ? colorDisabled
        : (overlay.pressed || control.checked) ? colorActive
        : control.hovered ? colorHovered : colorNormal
    property var textSize
    property string buttonText: ""
    property color colorNormal: Colors.text_6
    property color colorHovered: Colors.text_9
    property color colorActive: Colors.text_1
    property color colorDisabled: Colors.background_light_20

    text: buttonText
    palette.text: iconColor

    Binding on font.pixelSize {
        when: control.textSize !== undefined
        value: control.textSize
    }

    indicator: Rectangle {
        objectName: "ring"
        implicitWidth: 10
        implicitHeight: 10
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 10
        color: "transparent"
        border.color: control.iconColor

        Rectangle {
            objectName: "dot"
            width: 4
            height: 4
            radius: 4
            anchors.centerIn: parent
            color: control.iconColor
            visible: control.checked
        }
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.iconColor
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
        opacity: control.enabled ? 1.0 : 0.3
    }

    MouseArea {
        id: overlay
        anchors.fill: parent
        onClicked: {
            if (!control.disabled)
                control.clicked()
        }
    }
}
