import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import gui

// Every design-system component in its states, with fixed content, over the video layer.
Rectangle {
    id: root
    width: 1280
    height: 900
    color: Colors.background_dark_80

    property var colourNames: []
    property var fontNames: []

    component Caption: Text {
        color: Colors.text_6
        font: Fonts.overline_medium
    }

    GridLayout {
        x: 16; y: 12
        width: 600
        columns: 2
        columnSpacing: 16
        rowSpacing: 12


        Caption { text: "HVButtons" }
        Row {
            spacing: 8
            HVButtons.IconButton { iconSource: IconSources.filled.camera; buttonText: "Camera" }
            HVButtons.IconButton { iconSource: IconSources.filled.camera; checkable: true; checked: true }
            HVButtons.IconButton { iconSource: IconSources.filled.camera; enabled: false }
            HVButtons.CircleButton { iconSource: IconSources.filled.close_window; width: 40; height: 24 }
            HVButtons.CloseButton {}
            HVButtons.ArrowButton { arrowType: HVButtons.Arrow.Down }
            HVButtons.TextButton { buttonText: "TEXT"; textColor: Colors.text_1 }
        }
        Caption { text: "Background" }
        Row {
            spacing: 8
            HVBackgroundButton { size: HVBackgroundButton.Size.Small; theme: HVBackgroundButton.Theme.Dark; buttonText: "Small dark" }
            HVBackgroundButton { size: HVBackgroundButton.Size.Medium; theme: HVBackgroundButton.Theme.Light; buttonText: "Medium light" }
            HVBackgroundButton { size: HVBackgroundButton.Size.Large; theme: HVBackgroundButton.Theme.Light; buttonText: "Large"; enabled: false }
        }

        Caption { text: "Action" }
        Row {
            spacing: 8
            HVActionButton { width: 110; height: 30; actionText: "Enter room" }
            HVActionButton { width: 110; height: 30; clicked: true; actionTextClicked: "Waiting..." }
            HVActionButton { width: 110; height: 30; outlineTheme: true; actionText: "Outline" }
        }
        Caption { text: "Avatar, chip" }
        Row {
            spacing: 8
            HVAvatar { avatarText: "AB" }
            HVAvatar { avatarType: HVAvatar.AvatarType.ListView; avatarText: "CD"; isMuted: true; anchors.verticalCenter: parent.verticalCenter }
            HVAvatar { avatarType: HVAvatar.AvatarType.ListView; avatarText: "EF"; isActiveSpeaker: true; anchors.verticalCenter: parent.verticalCenter }
            HVChip { chipText: "<b>Guest</b> name"; anchors.verticalCenter: parent.verticalCenter }
            HVChip { chipType: HVChip.ChipType.PanelInfo; chipText: "12"; anchors.verticalCenter: parent.verticalCenter }
            HVChip { chipType: HVChip.ChipType.RegularName; chipText: "Regular"; anchors.verticalCenter: parent.verticalCenter }
        }

        Caption { text: "Combo box" }
        HVComboBox {
            Layout.preferredWidth: 300
            smallLayout: true
            boxTitle: "Camera"
            iconSource: IconSources.filled.camera
            model: ["FaceTime HD", "Capture card 1"]
        }
        Caption { text: "Dropdown" }
        HVDropdownBase {
            Layout.preferredWidth: 260
            dropdownItem: Column {
                HVDropdownItem { width: 248; style: HVDropdownItem.Style.Icon; buttonText: "Icon row" }
                HVDropdownItem { width: 248; style: HVDropdownItem.Style.Toggle; checked: true; buttonText: "Toggle row" }
                HVDropdownItem { width: 248; type: HVDropdownItem.Type.Divider }
                HVDropdownItem { width: 248; style: HVDropdownItem.Style.IconArrow; buttonText: "Arrow row" }
                HVDropdownItem { width: 248; style: HVDropdownItem.Style.OpenWindow; buttonText: "Open window" }
                HVDropdownItem { width: 248; type: HVDropdownItem.Type.PrimaryAction; buttonText: "Primary action" }
                HVDropdownItem { width: 248; enabled: false; buttonText: "Disabled row" }
            }
        }

        Caption { text: "Toggle, radio" }
        Row {
            spacing: 12
            HVToggle {}
            HVToggle { checked: true }
            HVRadioButton { buttonText: "Grid" }
            HVRadioButton { buttonText: "Speaker"; checked: true }
            HVRadioButton { buttonText: "Off"; disabled: true }
        }
    }

    GridLayout {
        x: 660; y: 12
        width: 610
        columns: 2
        columnSpacing: 16
        rowSpacing: 12

        Caption { text: "Recording" }
        Row {
            spacing: 12
            HVRecordingButton {}
            HVRecordingButton { canStartRecording: true }
            HVRecordingButton { isRecordingLoading: true }
            HVRecordingButton { isRecording: true; Component.onCompleted: recordingTime = 3725 }
            HVRecordingButton { isRecording: true; Component.onCompleted: recordingTime = 360000 }
        }

        Caption { text: "Tool bar" }
        Row {
            spacing: 12
            HVToolBarButton { iconSource: IconSources.filled.camera; buttonText: "Camera" }
            HVToolBarButton { iconSource: IconSources.filled.camera; buttonText: "Down"; buttonDown: true }
            HVToolBarButton { iconSource: IconSources.filled.camera; buttonText: "Outline"; buttonState: "Outline" }
            HVToolBarButton { iconSource: IconSources.filled.camera; buttonText: "Off"; disabled: true }
            HVToolBarButton { iconSource: IconSources.filled.camera; buttonText: "Mic"; micLevel: 0.5 }
        }
        Caption { text: "Pill, text, icon" }
        Row {
            spacing: 12
            HVLabelPill { title: "Conference" }
            HVLabelPill { title: "Selected"; selected: true }
            HVLabelPill { title: "Static"; clickable: false }
            HVInactiveText { headerText: "Signed in as"; footerText: "user@example.invalid"; maxLength: 160 }
            HVIcon { source: IconSources.filled.camera }
            HVIcon { source: IconSources.filled.camera; colorize: true; color: Colors.system_warning_4 }
        }

        Caption { text: "Labels" }
        Row {
            spacing: 12
            HVLabel { text: "Label <b>not bold</b>"; width: 160; height: 20 }
            RowLayout { HVTextElide { text: "A participant with a long name"; maxNameLength: 120 } }
            HVTextButton { text: "Forgot password?" }
        }
        Caption { text: "Inputs" }
        Row {
            spacing: 12
            HVFloatingLabel { width: 200; placehoder: "Display name" }
            HVFloatingLabel { width: 200; placehoder: "Email address"; text: "user@example.invalid" }
            HVLinkInput { width: 160 }
        }

        Caption { text: "Modal parts" }
        ColumnLayout {
            Layout.preferredWidth: 320
            HVModalHeader { title: "Room settings"; titleIconPath: IconSources.filled.camera; Layout.preferredWidth: 320 }
            HVModalActions { showCancelButton: true; showCustomLeftButton: true; Layout.preferredWidth: 320 }
        }
        Caption { text: "Title, camera" }
        Row {
            spacing: 12
            HVTitleColumnLayout { width: 160; title: "ORGANISATION"; content: Text { text: "Studio"; color: Colors.text_1 } }
            RowLayout { height: 120; HVWebCam { size: HVWebCam.Size.Small; ratio: HVWebCam.Ratio.Short } }
            Item { width: 40; height: 40; HVLoadingWheel { width: 32; height: 32 } }
        }
    }

    // The popups, opened, in the lower part of the sheet.
    Item {
        x: 16; y: 690; width: 420; height: 200
        HVModal {
            id: modal
            modalSize: HVModal.ModalSize.Small
            title: "Remove participant?"
            description: "They can join again with the room link."
            showCancelButton: true
            confirmButtonText: "REMOVE"
            x: 0; y: 0
            enter: null
        }
    }
    Item {
        id: tooltipOwner
        x: 480; y: 700; width: 180; height: 24
        Rectangle { anchors.fill: parent; color: Colors.background_light_10 }
        HVTooltip { id: tooltip; text: "Recording is not available"; persistPopup: true; enter: null }
    }
    Item {
        x: 720; y: 700; width: 260; height: 180
        HVDropdownPopup {
            id: dropdown
            persistPopup: true
            enter: null
            popupContent: HVDropdownBase {
                dropdownItem: Column {
                    HVDropdownItem { width: 220; buttonText: "Pop out"; style: HVDropdownItem.Style.Icon }
                    HVDropdownItem { width: 220; buttonText: "Pin"; checked: true }
                }
            }
        }
    }
    // Opened once the sheet is in its window: a popup without one cannot open.
    Timer {
        interval: 1
        running: root.Window.window !== null
        onTriggered: {
            modal.open()
            tooltip.open()
            dropdown.open()
        }
    }
}
