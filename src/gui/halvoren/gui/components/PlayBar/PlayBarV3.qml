import QtQuick
import QtQuick.Controls.Basic
import gui

// The stream-only view's play strip: a band as wide as the view with a thin seek line along its top,
// the stream's name, the frame steps and play/pause in the middle, and the mute button, the volume
// meter, the export button and the time at the right. Its controller is its root.
PlayBarController {
    id: root
    objectName: "playBarController"

    readonly property bool hovered: hoverArea.hovered

    signal lockButtonBar(bool lock)

    visible: playBarVisible
    height: 35
    width: parent ? parent.width : 0

    onStreamRemoved: root.lockButtonBar(false)

    Control {
        id: hoverArea
        anchors.fill: parent
        hoverEnabled: true
        background: Item {}
    }

    PlayBarV3Scrubber {
        id: scrubber
        objectName: "scrubber"
        controller: root
        width: parent.width
        height: 3
    }

    Rectangle {
        id: band
        y: 3
        width: parent.width
        height: parent.height - 3
        color: Colors.play_bar_band

        HVLabel {
            objectName: "streamName"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: Math.max(0, (centre.visible ? centre.x : right.x) - x - 10)
            text: root.streamName
            color: "white"
            font.family: "monospace"
            font.pixelSize: 12
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            hoverTooltip: true
        }

        Row {
            id: centre
            objectName: "centreGroup"
            visible: root.playbackControlsVisible
            anchors.verticalCenter: parent.verticalCenter
            spacing: 42
            x: Math.min(right.x - width - 10, (band.width - width) / 2)

            PlayBarV3Button {
                objectName: "previousFrameButton"
                width: 18
                height: 18
                disabled: !root.canControlPlayback
                iconSource: "qrc:/icons/backward.svg"
                toolTip: "Previous frame"
                onClicked: if (root.canControlPlayback) root.activeStreamPrevFrame()
            }
            PlayBarV3Button {
                objectName: "playPauseButton"
                width: 18
                height: 18
                disabled: !root.canControlPlayback
                checked: !root.isPaused
                iconSource: "qrc:/icons/play.svg"
                iconSourceChecked: "qrc:/icons/pause.svg"
                toolTip: "Play"
                toolTipChecked: "Pause"
                onClicked: {
                    if (!root.canControlPlayback)
                        return
                    root.isPaused ? root.activeStreamPlay() : root.activeStreamPause()
                }
            }
            PlayBarV3Button {
                objectName: "nextFrameButton"
                width: 18
                height: 18
                disabled: !root.canControlPlayback
                iconSource: "qrc:/icons/forward.svg"
                toolTip: "Next frame"
                onClicked: if (root.canControlPlayback) root.activeStreamNextFrame()
            }
        }

        Row {
            id: right
            objectName: "rightGroup"
            anchors.right: parent.right
            height: parent.height
            spacing: 10

            PlayBarV3Button {
                id: muteButton
                objectName: "muteButton"
                // The volume restored on un-muting: the last one set on the meter, else 0 dB.
                property double targetVolume: root.defaultVolumePosition
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                visible: root.audioLevelsVisible
                disabled: true
                opacity: 1
                iconSource: root.currentVolume === 0 ? IconSources.filled.speaker_04 : IconSources.filled.speaker_03
                onClicked: {
                    if (!root.volumeControlEnabled)
                        return
                    if (root.currentVolume === 0) {
                        if (targetVolume === 0)
                            targetVolume = root.defaultVolumePosition
                        root.activeStreamSetVolume(targetVolume)
                    } else {
                        root.activeStreamSetVolume(0)
                    }
                }
            }
            PlayBarV3VolumeSlider {
                objectName: "volumeSlider"
                controller: root
                width: 230
                y: (parent.height - height) / 2
                visible: root.audioLevelsVisible
                onSliderMoved: (volume) => muteButton.targetVolume = volume
            }
            PlayBarV3Button {
                objectName: "exportButton"
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                visible: root.canExportNextFrame
                opacity: pressed ? 1 : 0.8
                iconSource: "qrc:/icons/export-frame-icon.svg"
                toolTip: "Export next frame"
                onClicked: root.exportNextFrame()
            }
            Item {
                objectName: "timeBox"
                width: 95
                height: parent.height
                visible: root.playbackControlsVisible
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: root.currentTime
                        color: "white"
                        font.family: "monospace"
                        font.pixelSize: 12
                    }
                    Text {
                        text: "/" + root.totalTime
                        color: "white"
                        opacity: 0.8
                        font.family: "monospace"
                        font.pixelSize: 12
                    }
                }
            }
            Item {
                width: root.playbackControlsVisible ? 10 : 35
                height: 1
            }
        }
    }
}
