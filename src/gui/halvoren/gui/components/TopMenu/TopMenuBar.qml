import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The live room's top bar: the room's name with its menu, the suites logo, the links, the room's
// settings, the recording button, the participants, the do-not-disturb lock, and at the right the
// help, the connection's figures and the user's menu. Every menu opens when the pointer enters its
// trigger and the bar closes the others first, so that only one is open (a pinned connection menu
// aside). Its host clears `visibleCounter` where another count is shown and sets `hideTopBar` to
// slide it out.
TopMenuController {
    id: topMenu
    objectName: "topMenuController"

    property bool visibleCounter: true
    property bool hideTopBar: false
    readonly property bool isConferenceMode: roomMode === Types.RoomMode.Conference
    readonly property bool isStreamOnlyMode: roomMode === Types.RoomMode.StreamOnly
    readonly property bool recordingEnabled: !!roomAccess && roomAccess.isRoomRecordingEnabled === true
    readonly property bool forensicWatermark: !!roomAccess && roomAccess.isRoomForensicWatermarkEnabled === true
    readonly property string recordingTooltipText: !recordingEnabled ? "Your room admin has disabled recordings"
        : !canRecord ? "You do not have recording privileges"
        : forensicWatermark ? "Sessions with forensic watermarking can't be recorded." : ""

    function closePopups() {
        roomMenu.close()
        linkMenu.close()
        helpButton.close()
        if (!connectionMenu.persistPopup)
            connectionMenu.close()
        userMenu.close()
    }

    width: parent ? parent.width : 0
    height: 48

    // The connection menu's figures, of the stream the controller is given; found by this name.
    ConnectivityPanelController {
        id: connectivity
        objectName: "topMenuConnectionController"
    }

    states: State {
        name: "hidingTopBar"
        when: topMenu.hideTopBar
        PropertyChanges { target: topMenu; y: -topMenu.height }
    }
    Behavior on y {
        NumberAnimation { duration: 700; easing.type: Easing.InOutCubic }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 10

        Text {
            id: roomName
            objectName: "topMenuRoomName"
            Layout.leftMargin: 15
            Layout.maximumWidth: topMenu.width / 4
            text: topMenu.roomName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.text_medium_1
            color: Colors.text_1
            readonly property bool cut: truncated

            MouseArea {
                id: roomNameArea
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                onEntered: {
                    topMenu.closePopups()
                    roomMenu.open()
                }
            }

            ToolTip {
                objectName: "roomNameTooltip"
                visible: roomNameArea.containsMouse && roomName.cut
                delay: 500
                contentItem: Text {
                    text: topMenu.roomName
                    textFormat: Text.PlainText
                    font: Fonts.text_medium_1
                    color: Colors.text_1
                }
                background: Rectangle {
                    color: Colors.background_theme_light
                    radius: 3
                }
            }

            RoomNameDropdown {
                id: roomMenu
                objectName: "roomMenu"
                controller: topMenu
                y: roomName.height + 9
                parentHovered: roomNameArea.containsMouse
            }
        }

        HVIcon {
            objectName: "suitesLogo"
            Layout.leftMargin: 12
            Layout.preferredWidth: 36
            Layout.preferredHeight: 23
            width: 36
            height: 23
            visible: !!topMenu.roomAccess && topMenu.roomAccess.isSuites === true
            source: IconSources.filled.halvoren_suites
        }

        HVButtons.IconButton {
            id: linkButton
            objectName: "linkButton"
            Layout.leftMargin: 12
            iconSource: IconSources.outline.link
            noPadding: true

            HoverHandler {
                id: linkHover
                onHoveredChanged: {
                    if (hovered) {
                        topMenu.closePopups()
                        linkMenu.open()
                    }
                }
            }

            LinkDropdown {
                id: linkMenu
                objectName: "linkMenu"
                controller: topMenu
                x: -width / 2 + 16
                y: linkButton.height
                parentHovered: linkHover.hovered
            }
        }

        HVButtons.IconButton {
            objectName: "roomSettingsButton"
            iconSource: IconSources.outline.settings
            noPadding: true
            enabled: !!topMenu.roomAccess && topMenu.roomAccess.userCanUpdateRoom === true
            onClicked: topMenu.showRoomSettings()
        }

        Item {
            Layout.leftMargin: 15
            Layout.preferredWidth: recordingButton.width
            Layout.preferredHeight: recordingButton.height

            HVRecordingButton {
                id: recordingButton
                objectName: "recordingButton"
                isRecordingLoading: topMenu.isRecordingLoading
                isRecording: topMenu.isRecording
                recordingTime: topMenu.recordingTime
                canStartRecording: topMenu.canStartRecording
                enabled: topMenu.recordingEnabled && topMenu.canRecord && !topMenu.forensicWatermark
                onClicked: topMenu.toggleRecording()
            }

            // The disabled button says why when the pointer comes or goes.
            HoverHandler {
                id: recordingHover
                onHoveredChanged: {
                    if (!recordingButton.enabled)
                        recordingTooltip.open()
                }
            }

            HVTooltip {
                id: recordingTooltip
                objectName: "recordingTooltip"
                text: topMenu.recordingTooltipText
                parentHovered: recordingHover.hovered
            }
        }

        HVChip {
            objectName: "participantChip"
            Layout.leftMargin: 15
            chipType: HVChip.ChipType.PanelInfo
            chipText: topMenu.participantCount
            visible: topMenu.participantCount > 0 && topMenu.visibleCounter
        }

        HVButtons.IconButton {
            id: lockIcon
            objectName: "lockIcon"
            Layout.leftMargin: 15
            iconSource: IconSources.filled.doors
            iconSize: 16
            colorNormal: Colors.text_1
            colorHovered: Colors.text_1
            noPadding: true
            visible: topMenu.isRoomLocked

            HoverHandler {
                id: lockHover
                onHoveredChanged: {
                    topMenu.closePopups()
                    lockNote.open()
                }
            }

            HVDropdownPopup {
                id: lockNote
                objectName: "lockNote"
                x: -width / 2 + lockIcon.width / 2
                y: lockIcon.height
                parentHovered: lockHover.hovered
                popupContent: HVDeferredContent {
                    popup: lockNote
                    sourceComponent: HVDropdownBase {
                        size: HVDropdownBase.Size.Medium
                        theme: HVDropdownBase.Theme.Light
                        dropdownItem: Text {
                            objectName: "lockNoteText"
                            text: "This room is in do not disturb mode.\nAny user wishing to join must be manually admitted by a room admin."
                            textFormat: Text.PlainText
                            font: Fonts.text_medium_1
                            color: Colors.text_7
                        }
                    }
                }
            }
        }

        Item { Layout.fillWidth: true }

        HelpMenuButton {
            id: helpButton
            objectName: "helpMenuButton"
            onEntered: topMenu.closePopups()
            onShowLiveChatModal: topMenu.showLiveChatModal()
            onShowHelpCenterModal: topMenu.showHelpCenterModal()
        }

        HVButtons.IconButton {
            id: connectionButton
            objectName: "connectionButton"
            iconSource: IconSources.outline.connection
            noPadding: true
            visible: topMenu.isConferenceMode
            onClicked: {
                connectionMenu.persistPopup = !connectionMenu.persistPopup
                if (connectionMenu.persistPopup)
                    connectionMenu.open()
                else
                    connectionMenu.close()
            }

            HoverHandler {
                id: connectionHover
                onHoveredChanged: {
                    if (hovered) {
                        topMenu.closePopups()
                        connectionMenu.open()
                    }
                }
            }

            ConnectionDropdown {
                id: connectionMenu
                objectName: "connectionMenu"
                connectivityController: connectivity
                x: -width + 65
                y: connectionButton.height
                parentHovered: connectionHover.hovered
            }
        }

        Text {
            id: userName
            objectName: "topMenuUserName"
            Layout.rightMargin: 15
            Layout.maximumWidth: topMenu.width / 4
            text: topMenu.userDisplayName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.text_medium_1
            color: Colors.text_1

            MouseArea {
                id: userNameArea
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                onEntered: {
                    topMenu.closePopups()
                    userMenu.open()
                }
            }

            UserDropdown {
                id: userMenu
                objectName: "userMenu"
                controller: topMenu
                isDeviceSettingsVisible: !topMenu.isStreamOnlyMode
                x: userName.width - width + 5
                y: userName.height + 9
                parentHovered: userNameArea.containsMouse
            }
        }
    }
}
