import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// How loud one stream plays on this computer only, from silence to the stream's default level. It
// keeps no volume of its own: a drag writes straight to the controller, and the controller's changes
// move the handle.
ColumnLayout {
    id: root

    property var streamControllerItem: undefined
    property bool showHeader: true
    readonly property real maxLabelWidth: 180
    readonly property var c: streamControllerItem ? streamControllerItem : null
    property real volume: c ? c.playbackVolume : 0

    signal closed()

    width: maxLabelWidth + header.spacing + closeButton.width
    spacing: 8

    Connections {
        target: root.c
        ignoreUnknownSignals: true
        function onPlaybackVolumeChanged() { root.volume = root.c.playbackVolume }
    }

    RowLayout {
        id: header
        objectName: "mixerHeader"
        visible: root.showHeader
        Layout.preferredWidth: 243

        Text {
            id: nameLabel
            objectName: "mixerName"
            Layout.maximumWidth: root.maxLabelWidth
            text: (root.c ? root.c.name : "TEST") + "'s volume"
            textFormat: Text.PlainText
            font: Fonts.small_medium
            color: Colors.text_1
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight

            readonly property bool cut: implicitWidth > root.maxLabelWidth

            MouseArea {
                objectName: "mixerNameHover"
                anchors.fill: parent
                hoverEnabled: true
                enabled: nameLabel.cut
                onContainsMouseChanged: nameTooltip.visible = containsMouse
                onPressed: nameTooltip.visible = false
            }

            HVTooltipWindow {
                id: nameTooltip
                objectName: "mixerNameTooltip"
                anchorItem: nameLabel
                anchorOffset: Qt.point(0, nameLabel.height)
                flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
                contentWidth: fullName.implicitWidth
                contentHeight: fullName.implicitHeight
                Text {
                    id: fullName
                    text: nameLabel.text
                    textFormat: Text.PlainText
                    font: Fonts.small_medium
                    color: Colors.text_1
                }
            }
        }
        Item { Layout.fillWidth: true }
        HVButtons.IconButton {
            id: closeButton
            objectName: "mixerCloseButton"
            iconSource: IconSources.filled.close_window
            iconSize: 24
            noPadding: true
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            onClicked: root.closed()
        }
    }

    RowLayout {
        Layout.preferredWidth: 243
        spacing: 12

        Image {
            objectName: "mixerSpeaker"
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            sourceSize: Qt.size(16, 16)
            source: root.volume > 0 ? IconSources.filled.speaker_03 : IconSources.filled.speaker_04
        }

        Slider {
            id: slider
            objectName: "mixerSlider"
            Layout.fillWidth: true
            // The drawn groove and handle are small; the slider is as tall as the speaker beside it to be grabbed.
            implicitHeight: 16
            padding: 0
            from: 0
            to: root.c ? root.c.maxAudioPlaybackVolume : 0
            stepSize: 0
            value: root.volume
            // Only the user's own moves are written; the controller's echo is not written back.
            onValueChanged: {
                if (pressed && root.c)
                    root.c.playbackVolume = value
            }

            background: Item {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Colors.text_6
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: slider.visualPosition * parent.width
                    height: 1
                    color: Colors.text_6
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                implicitWidth: 6
                implicitHeight: 6
                radius: 3
                color: Colors.slider_handle
            }
        }
    }
}
