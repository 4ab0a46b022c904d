import QtQuick
import QtQuick.Layouts
import gui

// The least play bar: the strip where playback of a file, asset or URL stream and control of a remote
// application will be offered, with its full-screen button, which a popped-out stream's window follows.
// Its other controls come with the playback screen.
PlayBarController {
    id: root

    property var streamController: null
    property bool isDrawing: false
    property bool isSmall: false
    property bool isRecording: false
    property var parentWindow: null
    property bool hoverEnabled: false
    readonly property bool hovered: hover.hovered

    width: isSmall ? 160 : 320
    height: isSmall ? 28 : 36
    implicitWidth: width
    implicitHeight: height

    HoverHandler {
        id: hover
        enabled: root.hoverEnabled
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Colors.background_dark_60
    }

    HVButtons.IconButton {
        objectName: "fullScreenButton"
        visible: root.isPoppedOut
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconSource: IconSources.outline.maximize
        iconSize: 16
        colorNormal: Colors.text_1
        onClicked: root.toggleFullScreen()
    }
}
