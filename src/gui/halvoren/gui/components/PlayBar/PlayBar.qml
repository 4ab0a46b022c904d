import QtQuick
import gui

// The least play bar: the strip where playback of a file, asset or URL stream and control of a remote
// application will be offered. It shows where the bar lies; its controls come with the playback screen.
Rectangle {
    id: root

    property var streamController: null
    property bool isDrawing: false
    property bool isSmall: false
    property bool isRecording: false
    property var parentWindow: null

    width: isSmall ? 160 : 320
    height: isSmall ? 28 : 36
    radius: 6
    color: Colors.background_dark_60
}
