import QtQuick
import QtQuick.Layouts
import gui

// The account settings popup: display name, password reset, two-factor e-mails, account deletion.
HVBackdrop {
    id: accountSettingsModal
    objectName: "accountSettingsModal"
    anchors.fill: parent
    visible: !deleteAccountModal.opened
    onClose: accountSettingsController.onClosed()

    Rectangle {
        id: panel
        width: 314
        // At least its designed height; taller when all the account's actions are offered, so that
        // they never run under the bottom row.
        height: Math.max(261, panelLayout.implicitHeight)
        radius: 6
        color: Colors.background_theme_dark
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2

        HVDragHandler {}

        ColumnLayout {
            id: panelLayout
            anchors.fill: parent
            anchors.leftMargin: 15
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                Layout.rightMargin: 9
                Text {
                    text: "Account settings"
                    font: Fonts.text_medium_1
                    color: Colors.text_1
                    Layout.fillWidth: true
                }
                HVButtons.IconButton {
                    objectName: "accountSettingsClose"
                    iconSource: IconSources.filled.close_window
                    iconWidth: 16
                    iconHeight: 16
                    noPadding: true
                    onClicked: accountSettingsController.onClosed()
                }
            }

            AccountSettingsController {
                id: accountSettingsController
                objectName: "accountSettingsController"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: accountColumn.height + 12

                Column {
                    id: accountColumn
                    width: parent.width
                    spacing: 0
                    Text {
                        text: "Display name"
                        font: Fonts.text_regular_2
                        color: Colors.text_6
                    }
                    Rectangle {
                        width: 266
                        height: 32
                        border.width: 1
                        border.color: Colors.background_light_20
                        radius: 3
                        color: Colors.transparent
                        clip: true
                        TextInput {
                            id: nameInput
                            objectName: "nameInput"
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            verticalAlignment: TextInput.AlignVCenter
                            text: accountSettingsController.displayName
                            maximumLength: 80
                            enabled: !accountSettingsController.settingsState.isLoading
                            color: Colors.text_1
                            font: Fonts.text_regular_2
                            autoScroll: true
                            onTextChanged: accountSettingsController.displayName = text
                            onAccepted: {
                                accountSettingsController.saveDisplayName()
                                focus = false
                            }
                        }
                    }
                    Column {
                        topPadding: 18
                        spacing: 4
                        HVButtons.TextButton {
                            objectName: "activateMfaButton"
                            buttonText: "Activate multi-factor authentication"
                            textColor: Colors.text_1
                            visible: accountSettingsController.activateMfaAvailable
                            enabled: !accountSettingsController.settingsState.isLoading
                            onClicked: accountSettingsController.activateMfa()
                        }
                        HVButtons.TextButton {
                            objectName: "deactivateMfaButton"
                            buttonText: "Deactivate multi-factor authentication"
                            textColor: Colors.text_1
                            visible: accountSettingsController.deactivateMfaAvailable
                            enabled: !accountSettingsController.settingsState.isLoading
                            onClicked: accountSettingsController.deactivateMfa()
                        }
                        HVButtons.TextButton {
                            objectName: "resetPasswordButton"
                            buttonText: "Reset password"
                            textColor: Colors.text_1
                            visible: accountSettingsController.resetPasswordAvailable
                            enabled: !accountSettingsController.settingsState.isLoading
                            onClicked: accountSettingsController.resetPassword()
                        }
                        HVButtons.TextButton {
                            objectName: "deleteAccountButton"
                            buttonText: "Delete account"
                            textColor: Colors.system_warning_1
                            topPadding: 5
                            bottomPadding: 5
                            leftPadding: 10
                            rightPadding: 10
                            enabled: !accountSettingsController.settingsState.isLoading
                            onClicked: deleteAccountModal.open()
                        }
                    }
                }
            }

            RowLayout {
                id: bottomBar
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                Layout.bottomMargin: 18
                Layout.rightMargin: 15
                spacing: 12
                Item { Layout.fillWidth: true }
                HVBackgroundButton {
                    objectName: "accountCancelButton"
                    buttonText: "CANCEL"
                    size: HVBackgroundButton.Size.Medium
                    theme: HVBackgroundButton.Theme.Dark
                    onClicked: accountSettingsController.onClosed()
                }
                HVBackgroundButton {
                    objectName: "accountSaveButton"
                    buttonText: "SAVE"
                    size: HVBackgroundButton.Size.Medium
                    theme: HVBackgroundButton.Theme.Light
                    enabled: accountSettingsController.saveEnabled
                    onClicked: accountSettingsController.saveDisplayName()
                }
            }
        }
    }

    HVModal {
        id: deleteAccountModal
        objectName: "deleteAccountModal"
        modalSize: HVModal.ModalSize.Small
        modalContainer: accountSettingsModal
        parent: accountSettingsModal.parent
        title: "Delete account"
        description: "Are you sure you want to delete your account?\nOnce deleted, your account will be unrecoverable."
        confirmButtonText: "DELETE"
        showCancelButton: true
        onConfirm: {
            accountSettingsController.deleteAccount()
            close()
        }
        onCancel: close()
    }
}
