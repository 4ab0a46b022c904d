import QtQuick

// The box behind a seek line's frame preview. The frame is drawn beneath the scene, so the box shades
// it and says so only while the frame is still loading; once it is there only the border shows.
Rectangle {
    property bool loading: false

    objectName: "scrubberPreviewFrame"
    anchors.fill: parent
    anchors.margins: -2
    radius: 2
    border.width: 2
    border.color: Qt.rgba(1, 1, 1, 0.5)
    color: loading ? Qt.rgba(0, 0, 0, 0.5) : "transparent"

    Text {
        anchors.centerIn: parent
        text: "loading preview"
        color: "white"
        font.pixelSize: 12
        visible: parent.loading
    }
}
