import QtQuick
import QtQuick.Layouts
import gui

// The play bar over a stream's video: play and pause, frame steps, the seek line with its hover time
// and frame preview, the volume over a live level meter, full screen, and the entry to remote control
// of the application shown. Its faces: the bar itself in five layouts, a small tile's volume row, the
// remote-control box and, when recording, the time alone. The controller behind it is its root; the
// remote-application input is the one its host lays over the same video as `remoteAppInput`.
PlayBarController {
    id: root

    enum Type { Regular, NoScrubber, NoVolume, Small, Compact }
    enum Mode { PlayBar, Volume, RemoteControl, TimeLabel }

    property color color: Colors.background_theme_dark
    property var parentWindow: null
    property var streamController: null
    property bool hoverEnabled: false
    readonly property bool hovered: hoverEnabled && hover.hovered
    property bool showControls: true
    readonly property bool controlsEnabled: canControlPlayback && playbackControlsVisible
    property bool isSmall: false
    property bool isDrawing: false
    property bool isRecording: false
    // The host's remote-application input, when it has one.
    readonly property var remoteInput: typeof remoteAppInput !== "undefined" ? remoteAppInput : null
    readonly property bool remoteControlShown: remoteInput !== null
        && (remoteInput.canControl || remoteInput.hasRemoteControllers)

    readonly property int type: !playbackControlsVisible ? PlayBar.Type.NoScrubber
        : isSmall && isDrawing ? PlayBar.Type.Compact
        : isSmall ? PlayBar.Type.Small
        : isDrawing ? PlayBar.Type.NoVolume
        : PlayBar.Type.Regular
    readonly property int mode: isRecording ? PlayBar.Mode.TimeLabel
        : smallVolumeItem.visible ? PlayBar.Mode.Volume
        : remoteControlItem.visible ? PlayBar.Mode.RemoteControl
        : PlayBar.Mode.PlayBar

    signal lockButtonBar(bool lock)

    implicitWidth: mode === PlayBar.Mode.Volume ? smallVolumeItem.width
        : mode === PlayBar.Mode.RemoteControl ? remoteControlRow.implicitWidth + 24
        : mode === PlayBar.Mode.TimeLabel ? timeLabel.implicitWidth
        : type === PlayBar.Type.Regular ? 362
        : type === PlayBar.Type.NoScrubber || type === PlayBar.Type.NoVolume ? 356
        : type === PlayBar.Type.Small ? 182
        : 77
    implicitHeight: mode === PlayBar.Mode.Volume ? smallVolumeItem.implicitHeight
        : mode === PlayBar.Mode.RemoteControl ? remoteControlRow.implicitHeight
        : mode === PlayBar.Mode.TimeLabel ? timeLabel.height
        : type === PlayBar.Type.Regular ? 67
        : type === PlayBar.Type.NoScrubber ? 50
        : type === PlayBar.Type.NoVolume ? 34
        : 40
    width: implicitWidth
    height: implicitHeight
    visible: opacity !== 0

    onStreamRemoved: {
        root.lockButtonBar(false)
        if (root.isFullScreen)
            root.isFullScreen = false
    }

    HoverHandler {
        id: hover
        enabled: root.hoverEnabled
    }

    // Expanded, the bar holds the keys, so that Escape brings the room back.
    onIsFullScreenChanged: {
        if (isFullScreen)
            forceActiveFocus()
    }
    Keys.onEscapePressed: function(event) {
        event.accepted = root.isFullScreen
        if (root.isFullScreen)
            root.isFullScreen = false
    }

    component FullScreenButton: HVButtons.IconButton {
        objectName: "fullScreenButton"
        visible: root.showControls
        height: 16
        iconSource: IconSources.filled.full_screen
        iconSize: 16
        noPadding: true
        onClicked: root.isFullScreen = !root.isFullScreen
    }

    component MuteButton: HVButtons.IconButton {
        // The volume restored on un-muting: the last one set in this row, else 0 dB.
        property double targetVolume: root.defaultVolumePosition
        property bool opensVolumeRow: false
        iconSource: root.currentVolume === 0 ? IconSources.filled.speaker_04 : IconSources.filled.speaker_03
        iconSize: 16
        onClicked: {
            if (opensVolumeRow) {
                smallVolumeItem.open = true
                return
            }
            if (root.currentVolume === 0) {
                if (targetVolume === 0)
                    targetVolume = root.defaultVolumePosition
                root.activeStreamSetVolume(targetVolume)
            } else {
                root.activeStreamSetVolume(0)
            }
        }
    }

    // Face: the bar.
    Rectangle {
        objectName: "playBarFace"
        anchors.fill: parent
        visible: root.mode === PlayBar.Mode.PlayBar
        color: root.color
        radius: 6

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: root.type === PlayBar.Type.NoVolume || root.type === PlayBar.Type.NoScrubber ? 9 : 12
            anchors.bottomMargin: anchors.topMargin
            spacing: root.type === PlayBar.Type.Regular ? 9 : 0

            RowLayout {
                objectName: "scrubberRow"
                visible: root.type === PlayBar.Type.Regular || root.type === PlayBar.Type.NoVolume
                Layout.fillWidth: true
                Layout.fillHeight: root.type === PlayBar.Type.NoVolume
                Layout.leftMargin: 3
                Layout.rightMargin: 3
                spacing: 9

                Text {
                    objectName: "currentTime"
                    visible: root.currentTimeVisible
                    text: root.currentTime
                    color: Colors.text_6
                    font: Fonts.overline_medium
                }
                PlayBarScrubber {
                    objectName: "scrubber"
                    controller: root
                    visible: root.playbackControlsVisible
                    Layout.fillWidth: true
                    Layout.topMargin: 5
                }
                Text {
                    objectName: "totalTime"
                    visible: root.currentTimeVisible
                    text: root.totalTime
                    color: Colors.text_6
                    font: Fonts.overline_medium
                }
                FullScreenButton {
                    visible: root.showControls && root.type === PlayBar.Type.NoVolume
                    Layout.alignment: Qt.AlignVCenter
                }
            }

            RowLayout {
                objectName: "controlsRow"
                visible: root.type !== PlayBar.Type.NoVolume
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 3
                Layout.rightMargin: 3
                Layout.topMargin: root.type !== PlayBar.Type.Regular && root.isFullScreen ? 10 : 0
                spacing: 15

                HVButtons.IconButton {
                    objectName: "playPauseButton"
                    visible: root.showControls
                    enabled: root.controlsEnabled
                    iconSource: root.isPaused ? IconSources.filled.play : IconSources.filled.pause
                    iconSize: 16
                    noPadding: true
                    onClicked: root.isPaused ? root.activeStreamPlay() : root.activeStreamPause()
                }
                HVButtons.IconButton {
                    objectName: "previousFrameButton"
                    visible: root.showControls && root.type !== PlayBar.Type.Compact
                    enabled: root.controlsEnabled
                    iconSource: IconSources.filled.skip_previous
                    iconSize: 16
                    noPadding: true
                    onClicked: root.activeStreamPrevFrame()
                }
                HVButtons.IconButton {
                    objectName: "nextFrameButton"
                    visible: root.showControls && root.type !== PlayBar.Type.Compact
                    enabled: root.controlsEnabled
                    iconSource: IconSources.filled.skip_next
                    iconSize: 16
                    noPadding: true
                    onClicked: root.activeStreamNextFrame()
                }
                MuteButton {
                    id: muteButton
                    objectName: "muteButton"
                    visible: root.audioLevelsVisible && root.volumeControlEnabled && root.type !== PlayBar.Type.Compact
                    opensVolumeRow: root.type === PlayBar.Type.Small
                    noPadding: true
                }
                Item {
                    id: volumeContainer
                    objectName: "volumeContainer"
                    visible: root.type !== PlayBar.Type.Small && root.type !== PlayBar.Type.Compact
                    Layout.preferredWidth: 176
                    Layout.fillHeight: true
                    PlayBarVolumeSlider {
                        objectName: "volumeSlider"
                        controller: root
                        visible: root.audioLevelsVisible && volumeContainer.width >= 176
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        height: contentHeight + 14
                        volumeControlVisible: root.volumeControlVisible
                        volumeControlEnabled: root.volumeControlEnabled
                        onSliderMoved: (volume) => muteButton.targetVolume = volume
                    }
                }
                FullScreenButton {
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }
    }

    // Face: a small tile's volume row, opened by its mute button and closed only by its back button.
    Row {
        id: smallVolumeItem
        objectName: "smallVolumeItem"
        property bool open: false
        visible: open
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.bottom: parent.bottom
        spacing: 12
        width: implicitWidth + 12

        HVButtons.CircleButton {
            objectName: "smallVolumeBackButton"
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            iconSource: IconSources.outline.arrow_right
            iconWidth: 6
            iconHeight: 12
            rotation: 180
            onClicked: smallVolumeItem.open = false
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            color: root.color
            radius: 6
            width: smallVolumeContent.implicitWidth + 24
            height: smallVolumeContent.implicitHeight + 14
            Row {
                id: smallVolumeContent
                anchors.centerIn: parent
                MuteButton {
                    id: smallMuteButton
                    objectName: "smallMuteButton"
                    visible: root.audioLevelsVisible && root.volumeControlEnabled
                    anchors.verticalCenter: parent.verticalCenter
                }
                PlayBarVolumeSlider {
                    objectName: "smallVolumeSlider"
                    controller: root
                    smallLayout: true
                    width: 126
                    height: 29
                    visible: root.audioLevelsVisible
                    anchors.verticalCenter: parent.verticalCenter
                    volumeControlVisible: root.volumeControlVisible
                    volumeControlEnabled: root.volumeControlEnabled
                    onSliderMoved: (volume) => smallMuteButton.targetVolume = volume
                }
            }
        }
    }

    // Face: remote control of the application shown.
    Rectangle {
        id: remoteControlItem
        objectName: "remoteControlItem"
        visible: root.remoteControlShown
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        color: root.color
        radius: 6
        width: remoteControlRow.implicitWidth + 24
        height: remoteControlRow.implicitHeight + 24

        Row {
            id: remoteControlRow
            anchors.centerIn: parent
            spacing: 15

            FullScreenButton {
                anchors.verticalCenter: parent.verticalCenter
            }
            HVButtons.IconButton {
                id: remoteControlButton
                objectName: "remoteControlButton"
                visible: root.remoteControlShown
                enabled: root.remoteInput !== null && root.remoteInput.mayControl
                anchors.verticalCenter: parent.verticalCenter
                iconSource: root.remoteInput !== null && root.remoteInput.hasControl
                    ? IconSources.filled.mouse_pointer : IconSources.outline.mouse_pointer
                iconWidth: 10
                iconHeight: 16
                noPadding: true
                HoverHandler {
                    id: remoteButtonHover
                    onHoveredChanged: {
                        if (hovered)
                            remoteMenu.open()
                        remoteMenu.parentHovered = hovered
                    }
                }
                onClicked: {
                    remoteMenu.close()
                    root.toggleRemoteControl()
                }

                HVDropdownPopup {
                    id: remoteMenu
                    objectName: "remoteControlMenu"
                    width: 240
                    y: -height - 4
                    x: root.playBarPoppedOut ? Math.round((remoteControlButton.width - width) / 4)
                                             : (remoteControlButton.width - width) / 2
                    // Every tile's bar has one: its entries are made when it first opens.
                    popupContent: HVDeferredContent {
                        popup: remoteMenu
                        sourceComponent: HVDropdownBase {
                            size: HVDropdownBase.Size.Medium
                            theme: HVDropdownBase.Theme.Light
                            dropdownItem: Column {
                                width: remoteMenu.width - 12
                                HVDropdownItem {
                                    objectName: "allowRemoteControlEntry"
                                    width: parent.width
                                    visible: root.remoteInput !== null && root.remoteInput.canSetPermissions
                                    type: HVDropdownItem.Type.MenuItem
                                    size: HVDropdownItem.Size.Medium
                                    showActiveOnChecked: false
                                    style: HVDropdownItem.Style.Toggle
                                    buttonText: "Allow remote control"
                                    checked: root.remoteInput !== null && root.remoteInput.allowNonOwnerControl
                                    onClicked: root.remoteInput.allowNonOwnerControl = !root.remoteInput.allowNonOwnerControl
                                }
                                HVDropdownItem {
                                    objectName: "takeBackControlEntry"
                                    width: parent.width
                                    visible: root.remoteInput !== null && root.remoteInput.hasRemoteControllers
                                    type: HVDropdownItem.Type.MenuItem
                                    size: HVDropdownItem.Size.Medium
                                    showActiveOnChecked: false
                                    buttonText: "Take back control"
                                    textColor: Colors.system_warning_5
                                    onClicked: {
                                        remoteMenu.close()
                                        root.remoteInput.revokeControl()
                                    }
                                }
                                Rectangle {
                                    visible: root.remoteInput !== null && root.remoteInput.canSetPermissions
                                    width: parent.width
                                    height: 1
                                    color: Colors.text_6
                                }
                                HVDropdownItem {
                                    objectName: "requestControlEntry"
                                    width: parent.width
                                    visible: root.remoteInput !== null && root.remoteInput.canRequestControl
                                        && !root.remoteInput.mayControl
                                    type: HVDropdownItem.Type.MenuItem
                                    size: HVDropdownItem.Size.Medium
                                    showActiveOnChecked: false
                                    buttonText: "Request control"
                                    onClicked: {
                                        remoteMenu.close()
                                        root.remoteInput.requestControl()
                                    }
                                }
                                HVDropdownItem {
                                    objectName: "startRemoteControlEntry"
                                    width: parent.width
                                    visible: root.remoteInput !== null && root.remoteInput.canControl
                                    enabled: root.remoteInput !== null && root.remoteInput.mayControl
                                    type: HVDropdownItem.Type.MenuItem
                                    size: HVDropdownItem.Size.Medium
                                    showActiveOnChecked: false
                                    familyFont: Fonts.text_medium_2
                                    checked: root.remoteInput !== null && root.remoteInput.hasControl
                                    buttonText: checked ? "Stop remote control" : "Start remote control"
                                    textColor: checked ? Colors.system_warning_5 : Colors.text_1
                                    onClicked: {
                                        remoteMenu.close()
                                        root.toggleRemoteControl()
                                    }
                                }
                            }
                        }
                    }
                }
            }
            ListView {
                objectName: "remoteControllersList"
                anchors.verticalCenter: parent.verticalCenter
                orientation: ListView.Horizontal
                spacing: 6
                height: 16
                interactive: false
                model: root.streamController ? root.streamController.remoteControllers : []
                visible: count > 0
                width: count > 0 ? count * 16 + (count - 1) * 6 : 0
                delegate: Rectangle {
                    width: 16
                    height: 16
                    radius: 8
                    color: Colors.background_dark_60
                    border.width: 1
                    border.color: Colors.text_6
                    Text {
                        anchors.centerIn: parent
                        text: String(modelData).charAt(0)
                        font: Fonts.text_regular_3
                        color: Colors.text_1
                    }
                }
            }
        }
    }

    // Taking control always passes the confirmation; giving it up is immediate.
    function toggleRemoteControl() {
        if (!root.remoteInput)
            return
        if (!root.remoteInput.hasControl)
            startConfirmation.take().open()
        else
            root.remoteInput.hasControl = false
    }

    HVOnDemand {
        id: startConfirmation
        sourceComponent: HVModal {
            objectName: "remoteControlConfirmation"
            parent: root.parentWindow ? root.parentWindow : root
            modalContainer: root.parentWindow ? root.parentWindow : undefined
            modalSize: HVModal.ModalSize.Small
            textFormat: Text.StyledText
            title: "<b>Remote control</b>"
            description: "You will immediately gain control of this<br>stream. To exit remote control, return to<br>the arrow icon and click <b>Stop</b>.<br><br>If you select the draw tool, your remote<br>control will end."
            confirmButtonText: "OK"
            showCancelButton: true
            onConfirm: {
                close()
                if (root.remoteInput)
                    root.remoteInput.hasControl = !root.remoteInput.hasControl
            }
            onCancel: close()
        }
    }

    // Face: the time alone, while recording.
    Row {
        objectName: "timeLabelRow"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Text {
            id: timeLabel
            objectName: "timeLabel"
            visible: root.mode === PlayBar.Mode.TimeLabel && root.currentTimeVisible
            text: root.currentTime + " / " + root.totalTime
            color: Colors.text_1
            font: Fonts.text_semibold_2
            horizontalAlignment: Text.AlignLeft
        }
    }
}
