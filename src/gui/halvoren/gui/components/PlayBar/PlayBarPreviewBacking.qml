import QtQuick
import gui

// The box behind a seek line's frame preview. The frame is drawn beneath the scene, so the box shades
// it and says so only while the frame is still loading; once it is there only the border shows.
Rectangle {
    property bool loading: false

    objectName: "scrubberPreviewFrame"
    anchors.fill: parent
    anchors.margins: -2
    radius: 2
    border.width: 2
    border.color: Colors.play_bar_preview_stroke
    color: loading ? Colors.play_bar_preview_loading : "transparent"

    Text {
        anchors.centerIn: parent
        text: "loading preview"
        color: "white"
        font.pixelSize: 12
        visible: parent.loading
    }
}
