import QtQuick

// Half-transparent white over the top-left quarter, an opaque red square in the bottom-left corner (the
// scene is upright when it lands there), and a square that turns while `animate` is set.
Item {
    id: root
    anchors.fill: parent
    property bool animate: false
    Rectangle { x: 0; y: 0; width: root.width / 2; height: root.height / 2; color: "#80ffffff" }
    Rectangle { x: 0; y: root.height - 8; width: 8; height: 8; color: "#ff0000" }
    Rectangle {
        x: root.width - 16; y: 0; width: 16; height: 16; color: "#00ff00"
        RotationAnimation on rotation { running: root.animate; from: 0; to: 360; loops: Animation.Infinite; duration: 500 }
    }
}
