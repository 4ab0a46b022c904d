import QtQuick
import gui

// A grey backdrop, two video views side by side over its top, and beneath them a square that lights up
// under the pointer and a button that opens a menu-like panel.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#303030"
    }
    VideoFrame {
        objectName: "left"
        x: 0
        y: 0
        width: root.width / 2
        height: root.height / 2
        VideoFrameRenderer {}
    }
    VideoFrame {
        objectName: "right"
        x: root.width / 2
        y: 0
        width: root.width / 2
        height: root.height / 2
        VideoFrameRenderer {}
    }
    Rectangle {
        objectName: "hover"
        x: 20
        y: root.height - 80
        width: 60
        height: 60
        color: hoverArea.containsMouse ? "#00c000" : "#000080"
        MouseArea {
            id: hoverArea
            anchors.fill: parent
            hoverEnabled: true
        }
    }
    Rectangle {
        objectName: "button"
        x: 120
        y: root.height - 80
        width: 60
        height: 60
        color: "#808000"
        MouseArea {
            anchors.fill: parent
            onClicked: menu.visible = !menu.visible
        }
    }
    Rectangle {
        id: menu
        objectName: "menu"
        visible: false
        x: 200
        y: root.height - 140
        width: 120
        height: 120
        color: "#c00000"
    }
}
