import QtQuick
import gui

// The rounded frame of a side panel. It moves the item with the id `controller` (its placing
// document's, with a bool `opened`) in and out over its parent's edge.
Rectangle {
    id: panel

    enum Way {
        FromLeft,
        FromRight
    }

    property var way: HVSidePanel.Way.FromRight
    readonly property bool fromLeft: way === HVSidePanel.Way.FromLeft

    anchors.fill: parent
    radius: 6
    color: Colors.background_theme_light
    border.width: 1
    border.color: Colors.background_theme_light_stroke

    states: [
        State {
            name: "opened"
            when: controller.opened
            AnchorChanges {
                target: controller
                anchors.left: panel.fromLeft ? undefined : controller.parent.left
                anchors.right: panel.fromLeft ? controller.parent.right : undefined
            }
        },
        State {
            name: "closed"
            when: !controller.opened
            AnchorChanges {
                target: controller
                anchors.left: panel.fromLeft ? controller.parent.right : undefined
                anchors.right: panel.fromLeft ? undefined : controller.parent.left
            }
        }
    ]

    transitions: Transition {
        AnchorAnimation { duration: 300; easing.type: Easing.InOutCubic }
    }
}
