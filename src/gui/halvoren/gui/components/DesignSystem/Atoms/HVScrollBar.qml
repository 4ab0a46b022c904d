import QtQuick
import QtQuick.Controls.Basic
import gui

// Thin scroll bar living in `frame`; scrollElements turns a wheel event into one step.
ScrollBar {
    id: control

    property var frame
    property bool isScrollBarNeeded: true

    readonly property bool verticalBar: orientation === Qt.Vertical

    parent: frame
    policy: ScrollBar.AsNeeded
    anchors.top: verticalBar && frame ? frame.top : undefined
    anchors.left: !verticalBar && frame ? frame.left : undefined
    anchors.right: frame ? frame.right : undefined
    anchors.bottom: frame ? frame.bottom : undefined
    anchors.leftMargin: verticalBar ? 0 : 27
    anchors.rightMargin: verticalBar ? 0 : 27

    background: Rectangle {
        visible: false
    }

    contentItem: Rectangle {
        implicitWidth: 4
        implicitHeight: 4
        radius: 30.0
        color: Colors.background_light_10
        visible: !control.isScrollBarNeeded ? false
            : control.policy === ScrollBar.AlwaysOn ? true
            : (control.active || control.hovered || control.pressed)
    }

    Behavior on position {
        NumberAnimation { duration: 400; easing.type: Easing.OutQuad }
    }

    // A positive vertical delta steps towards the start; anything else (a sideways scroll too)
    // towards the end.
    function scrollElements(wheel) {
        active = true
        if (wheel.angleDelta.y > 0)
            decrease()
        else
            increase()
    }
}
