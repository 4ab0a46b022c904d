import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The stream-only room's controls along the bottom of the stage: one button per kind of source and
// the way out, with the shown stream's play bar on top. Without parallel streams a running source
// shows its button in the checked colour and a click stops it; with them every click opens the source
// for one more stream. The bar hides 4 s after the last movement its host reports, unless the
// pointer rests on the bar or the play bar or the play bar holds it up.
Item {
    id: root

    property int buttonBarZIndex: 10
    readonly property bool isHidden: bar.hidden
    // The wait before the bar hides; tests shorten it.
    property int hideInterval: 4000
    // The bar's own controller; tests put one of their own in its place.
    property var controller: toolBarController
    readonly property var roomAccess: controller ? controller.roomAccess : null
    readonly property bool parallel: !!roomAccess && roomAccess.isParallelStreamsEnabled === true
    readonly property alias playBar: playBar

    // Shows the bar and starts the count again.
    function resetHideTimer() {
        bar.hidden = false
        hideTimer.restart()
    }

    z: buttonBarZIndex

    ToolBarController {
        id: toolBarController
        objectName: "toolBarController"
    }

    Timer {
        id: hideTimer
        objectName: "hideTimer"
        interval: root.hideInterval
        repeat: true
        running: true
        onTriggered: {
            if (!bar.lockVisible)
                bar.hidden = true
        }
    }

    Control {
        id: bar
        objectName: "streamOnlyButtonBar"

        property bool hidden: false
        // Held up by the play bar until it lets go; hovering the bar or the play bar holds it too,
        // also after the play bar has let go.
        property bool lockedByPlayBar: false
        readonly property bool lockVisible: hovered || playBar.hovered || lockedByPlayBar

        hoverEnabled: true
        width: root.width
        height: 85
        y: hidden ? root.height : root.height - 85
        opacity: hidden ? 0 : 1
        Behavior on y {
            NumberAnimation { duration: 300; easing.type: Easing.InOutCubic }
        }
        Behavior on opacity {
            NumberAnimation { duration: 300; easing.type: Easing.InOutCubic }
        }

        background: Rectangle {
            color: Colors.stream_only_bar_background
        }

        PlayBarV3 {
            id: playBar
            objectName: "streamOnlyPlayBar"
            anchors.bottom: parent.top
            width: parent.width
            onLockButtonBar: function(lock) {
                bar.lockedByPlayBar = lock
                root.resetHideTimer()
            }
            onHoveredChanged: {
                if (hovered)
                    root.resetHideTimer()
            }
        }

        contentItem: RowLayout {
            spacing: 15

            component SourceButton: ButtonBarButton {
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredHeight: 50
            }

            SourceButton {
                objectName: "avidButton"
                visible: !!root.controller && root.controller.ovlEnabled === true
                Layout.preferredWidth: 180
                iconSource: IconSources.filled.export_frame
                iconWidth: 35
                text: "Avid Media Composer"
                chipSource: IconSources.chips.beta
                chipAspectRatio: 37 / 15
                toolTip: "Stream Avid Media Composer"
                disabled: (root.controller.isCapturingOVL === true && !root.parallel)
                          || !(!!root.roomAccess && root.roomAccess.isOVLAvidEnabled === true)
                onClicked: () => root.controller.showOVLStreamModal(1)
            }
            SourceButton {
                objectName: "premiereButton"
                visible: !!root.controller && root.controller.ovlEnabled === true
                Layout.preferredWidth: 130
                iconSource: IconSources.filled.import_frame
                iconWidth: 35
                text: "Premiere Pro"
                chipSource: IconSources.chips.beta
                chipAspectRatio: 37 / 15
                toolTip: "Stream Premiere Pro"
                disabled: (root.controller.isCapturingOVL === true && !root.parallel)
                          || !(!!root.roomAccess && root.roomAccess.isOVLPremiereProEnabled === true)
                onClicked: () => root.controller.showOVLStreamModal(2)
            }
            SourceButton {
                objectName: "elgatoButton"
                visible: !!root.controller && root.controller.elgatoEnabled === true
                Layout.preferredWidth: 67
                iconSource: IconSources.filled.camera
                iconWidth: 35
                text: "Elgato"
                toolTip: "Stream Elgato"
                checked: root.controller.isCapturingElgato === true && !root.parallel
                onClicked: () => checked ? root.controller.stopElgatoStream() : root.controller.showElgatoStreamModal()
            }
            SourceButton {
                objectName: "deckLinkButton"
                Layout.preferredWidth: 67
                iconSource: IconSources.filled.decklink
                iconWidth: 35
                text: "DeckLink"
                toolTip: "Stream DeckLink"
                checked: root.controller.isCapturingDeckLink === true && !root.parallel
                onClicked: () => checked ? root.controller.stopDeckLinkStream() : root.controller.showDeckLinkStreamModal()
            }
            SourceButton {
                objectName: "ndiButton"
                Layout.preferredWidth: 67
                iconSource: IconSources.filled.output_stream
                iconWidth: 35
                text: "  NDI®"
                toolTip: "Stream NDI®"
                checked: root.controller.isCapturingNDI === true && !root.parallel
                onClicked: () => checked ? root.controller.stopNDIStream() : root.controller.showNDIStreamModal()
            }
            SourceButton {
                objectName: "urlButton"
                Layout.preferredWidth: 67
                iconSource: IconSources.filled.share
                iconWidth: 20
                text: "URL"
                toolTip: "Stream URL"
                checked: root.controller.isCapturingURL === true && !root.parallel
                onClicked: () => checked ? root.controller.stopURLStream() : root.controller.showURLStreamModal()
            }
            SourceButton {
                objectName: "fileButton"
                Layout.preferredWidth: 67
                iconSource: IconSources.filled.folder
                iconWidth: 35
                text: "File"
                toolTip: "Stream file"
                checked: root.controller.isCapturingFile === true && !root.parallel
                onClicked: () => checked ? root.controller.stopFileStream() : root.controller.showFileStreamModal()
            }
            SourceButton {
                objectName: "deviceButton"
                Layout.preferredWidth: 67
                iconSource: IconSources.filled.device
                iconWidth: 30
                text: "Other"
                toolTip: "Stream other devices"
                checked: root.controller.isCapturingDevice === true && !root.parallel
                onClicked: () => checked ? root.controller.stopDeviceStream() : root.controller.showDeviceStreamModal()
            }
            SourceButton {
                objectName: "screenButton"
                Layout.preferredWidth: 67
                Layout.rightMargin: 16
                iconSource: IconSources.filled.picture_in_picture
                iconWidth: 20
                text: "Screen"
                toolTip: "Stream screen"
                checked: root.controller.isCapturingScreenShare === true && !root.parallel
                onClicked: () => checked ? root.controller.stopScreenShare() : root.controller.showScreenShareModal()
            }

            Item { Layout.fillWidth: true }

            SourceButton {
                objectName: "exitButton"
                Layout.preferredWidth: 55
                Layout.leftMargin: 16
                iconSource: IconSources.outline.exit
                iconWidth: 22
                text: "Exit"
                onClicked: () => root.controller.exitRoom()
            }
        }
    }
}
