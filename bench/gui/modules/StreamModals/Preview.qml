import QtQuick
import gui

// A source modal's preview column over the modal's dark body, at the width the device modal gives it.
Rectangle {
    anchors.fill: parent
    color: "#1b1b1b"

    SourcePreview {
        objectName: "sourcePreview"
        isDevice: true
        x: 40
        y: 40
        width: 280
    }
}
