import QtQuick
import QtQuick.Controls.Basic
import gui

// On/off switch; its users bind `checked` and flip their setting in onClicked.
Switch {
    id: control

    indicator: Rectangle {
        id: track
        width: 19.13
        height: 12.13
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 40
        color: Colors.background_light_20

        Rectangle {
            id: knob
            objectName: "knob"
            width: 8.13
            height: 8.13
            radius: 1000
            x: 2
            y: (track.height - height) / 2
            color: Colors.text_5

            states: State {
                name: "moved"
                when: control.checked
                PropertyChanges { target: knob; x: track.width - knob.width - 2; color: Colors.text_1 }
            }
            transitions: Transition {
                NumberAnimation { property: "x"; easing.type: Easing.InOutQuad }
                ColorAnimation { easing.type: Easing.InOutQuad }
            }
        }
    }
}
