import QtQuick
import QtQuick.Layouts
import gui
import "../LandingView"

// The guest sign-in screen: a display name and an e-mail address.
GuestLoginViewController {
    id: guestLoginViewController
    objectName: "loginViewController"
    anchors.fill: parent

    LandingView {
        headerContent: LoginHeaderView {
            controller: guestLoginViewController
        }
        bodyContent: ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: 260
            Layout.fillHeight: true
            spacing: 24

            ColumnLayout {
                spacing: 8
                Text {
                    text: "Join as a guest"
                    textFormat: Text.PlainText
                    color: Colors.text_1
                    font: Fonts.display_regular_3
                }
                Text {
                    objectName: "signInInstead"
                    text: "Have an account? Sign in"
                    textFormat: Text.PlainText
                    font: Fonts.heading_regular_7
                    color: Colors.text_1
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        cursorShape: Qt.PointingHandCursor
                        onClicked: guestLoginViewController.signIn()
                    }
                }
            }
            HVFloatingLabel {
                objectName: "displayNameField"
                Layout.fillWidth: true
                textInputObjectName: "displayNameInput"
                placehoder: "Display name"
                text: guestLoginViewController.displayName
                enabled: !guestLoginViewController.accountState.isLoading
                onTextChanged: guestLoginViewController.displayName = text
                onAccepted: guestEmailField.forceActiveFocus()
            }
            HVFloatingLabel {
                id: guestEmailField
                objectName: "guestEmailField"
                Layout.fillWidth: true
                textInputObjectName: "emailInput"
                placehoder: "Email address"
                text: guestLoginViewController.email
                enabled: !guestLoginViewController.accountState.isLoading
                onTextChanged: guestLoginViewController.email = text
                onAccepted: guestLoginViewController.guestSignIn()
            }
            // Continue stays off without an address: the form says why.
            Text {
                objectName: "emailNeededText"
                Layout.topMargin: -16
                visible: guestLoginViewController.email === ""
                text: "An e-mail address is needed to join as a guest."
                textFormat: Text.PlainText
                font: Fonts.text_regular_2
                color: Colors.text_6
            }
            RowLayout {
                spacing: 12
                HVBackgroundButton {
                    objectName: "guestCancelButton"
                    buttonText: "Cancel"
                    verticalPadding: 5
                    horizontalPadding: 10
                    theme: HVBackgroundButton.Theme.Dark
                    size: HVBackgroundButton.Size.Medium
                    onClicked: guestLoginViewController.cancel()
                }
                HVBackgroundButton {
                    objectName: "guestContinueButton"
                    buttonText: "Continue"
                    verticalPadding: 5
                    horizontalPadding: 10
                    theme: HVBackgroundButton.Theme.Light
                    size: HVBackgroundButton.Size.Medium
                    enabled: guestLoginViewController.loginEnabled
                    onClicked: guestLoginViewController.guestSignIn()
                }
            }
        }
    }
}
