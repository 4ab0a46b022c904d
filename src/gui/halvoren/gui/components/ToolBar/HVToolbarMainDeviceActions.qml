import QtQuick
import QtQuick.Layouts
import gui

// This participant's microphone, camera and sound switches, each with its menu on hover. A device
// that is missing leaves its button off, and a click then opens the device settings instead. The
// state can change without a click (moderation mutes the user): the buttons follow the controller.
RowLayout {
    id: row

    property var controller: null
    property bool showDropdownMenus: true
    readonly property bool isPopupVisible: micMenu.visible || camMenu.visible || audioMenu.visible

    readonly property bool viewOnly: !!controller && controller.isViewOnlyMode === true
    readonly property bool micOn: !!controller && controller.isMicEnabled === true
    readonly property bool camOn: !!controller && controller.isCamEnabled === true
    readonly property bool speakerOn: !!controller && controller.isSpeakerEnabled === true
    readonly property bool settingsOpened: !!controller && controller.isDeviceSettingsOpened === true

    function closePopups() {
        micMenu.close()
        camMenu.close()
        audioMenu.close()
    }

    function openMenu(menu) {
        closePopups()
        if (showDropdownMenus)
            menu.open()
    }

    spacing: 30

    Connections {
        target: row.controller
        ignoreUnknownSignals: true
        function onIsMicEnabledChanged() { micButton.buttonDown = !row.micOn }
        function onIsCamEnabledChanged() { camButton.buttonDown = !row.camOn }
        function onIsSpeakerEnabledChanged() { audioButton.buttonDown = !row.speakerOn }
    }
    onControllerChanged: {
        micButton.buttonDown = !micOn
        camButton.buttonDown = !camOn
        audioButton.buttonDown = !speakerOn
    }

    HVToolBarButton {
        id: micButton
        objectName: "micButton"
        Layout.alignment: Qt.AlignTop
        topPadding: 0
        bottomPadding: 0
        iconSource: row.micOn ? IconSources.outline.microphone : IconSources.outline.microphone_crossed
        buttonText: "Mic"
        buttonDown: !row.micOn
        disabled: !!row.controller && (row.controller.isMicNone === true || row.viewOnly)
        onClicked: {
            micMenu.close()
            if (row.viewOnly)
                return
            row.controller.isMicEnabled = !row.micOn
        }
        Connections {
            target: micButton.eventHandler
            function onEntered() { if (!row.viewOnly) row.openMenu(micMenu) }
            // A click on a disabled button opens the device settings instead, without its menu.
            function onClicked() {
                micMenu.close()
                if (micButton.disabled && !row.viewOnly && !row.settingsOpened && !!row.controller)
                    row.controller.showDeviceSettingsModal()
            }
        }

        DeviceDropdown {
            id: micMenu
            objectName: "micMenu"
            controller: row.controller
            settingsNeedController: false
            x: Math.round((micButton.width - width) / 2)
            y: -height
            parentHovered: micButton.hovered
            deviceOn: row.micOn
            settingsText: "Mic settings"
            turnOffText: "Mute microphone"
            turnOnText: "Unmute microphone"
            turnOffIcon: IconSources.filled.microphone_crossed
            turnOnIcon: IconSources.filled.microphone
            onToggled: {
                row.controller.isMicEnabled = !row.micOn
                micButton.buttonDown = !row.micOn
            }
        }
    }

    HVToolBarButton {
        id: camButton
        objectName: "camButton"
        Layout.alignment: Qt.AlignTop
        topPadding: 0
        bottomPadding: 0
        iconSource: row.camOn ? IconSources.outline.camera : IconSources.outline.camera_crossed
        buttonText: "Camera"
        buttonDown: !row.camOn
        disabled: !!row.controller && (row.controller.isCamNone === true || row.viewOnly)
        onClicked: {
            camMenu.close()
            if (row.viewOnly)
                return
            row.controller.isCamEnabled = !row.camOn
        }
        Connections {
            target: camButton.eventHandler
            function onEntered() { if (!row.viewOnly) row.openMenu(camMenu) }
            // A click on a disabled button opens the device settings instead, without its menu.
            function onClicked() {
                camMenu.close()
                if (camButton.disabled && !row.viewOnly && !row.settingsOpened && !!row.controller)
                    row.controller.showDeviceSettingsModal()
            }
        }

        DeviceDropdown {
            id: camMenu
            objectName: "camMenu"
            controller: row.controller
            x: Math.round((camButton.width - width) / 2)
            y: -height
            parentHovered: camButton.hovered
            deviceOn: row.camOn
            settingsText: "Camera settings"
            turnOffText: "Turn off camera"
            turnOnText: "Turn on camera"
            turnOffIcon: IconSources.filled.camera_crossed
            turnOnIcon: IconSources.filled.camera
            onToggled: {
                row.controller.isCamEnabled = !row.camOn
                camButton.buttonDown = !row.camOn
            }
        }
    }

    HVToolBarButton {
        id: audioButton
        objectName: "audioButton"
        Layout.alignment: Qt.AlignTop
        topPadding: 0
        bottomPadding: 0
        iconSource: row.speakerOn ? IconSources.outline.speaker_03 : IconSources.outline.speaker_04
        buttonText: "Audio"
        buttonDown: !row.speakerOn
        disabled: !!row.controller && row.controller.isSpeakerNone === true
        onClicked: {
            audioMenu.close()
            row.controller.isSpeakerEnabled = !row.speakerOn
        }
        Connections {
            target: audioButton.eventHandler
            function onEntered() { row.openMenu(audioMenu) }
            // A click on a disabled button opens the device settings instead, without its menu.
            function onClicked() {
                audioMenu.close()
                if (audioButton.disabled && !row.viewOnly && !row.settingsOpened && !!row.controller)
                    row.controller.showDeviceSettingsModal()
            }
        }

        DeviceDropdown {
            id: audioMenu
            objectName: "audioMenu"
            controller: row.controller
            x: Math.round((audioButton.width - width) / 2)
            y: -height
            parentHovered: audioButton.hovered
            deviceOn: row.speakerOn
            settingsText: "Audio settings"
            turnOffText: "Turn off audio"
            turnOnText: "Turn on audio"
            turnOffIcon: IconSources.filled.speaker_04
            turnOnIcon: IconSources.filled.speaker_03
            onToggled: {
                row.controller.isSpeakerEnabled = !row.speakerOn
                audioButton.buttonDown = !row.speakerOn
            }
        }
    }
}
