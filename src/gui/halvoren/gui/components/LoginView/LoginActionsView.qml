import QtQuick
import QtQuick.Layouts
import gui

// The sign-in form: title and sign-up, e-mail, the invitation hint, Continue and the room link.
ColumnLayout {
    id: loginContainer

    Layout.fillWidth: true
    spacing: 24

    ColumnLayout {
        spacing: 8
        Text {
            text: "Sign in"
            textFormat: Text.PlainText
            color: Colors.text_1
            font: Fonts.display_regular_3
        }
        HVExternalURLText {
            objectName: "createAccountLink"
            content: "New to Halvoren? "
            link: "<a href=\"#\" style=\"color:" + Colors.text_1 + ";\">Create an account</a>."
            overrideLinkHandling: true
            onLinkActivated: loginViewController.signUp()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        HVFloatingLabel {
            id: emailField
            objectName: "emailField"
            Layout.fillWidth: true
            enabled: loginViewController.loginEnabled
            textInputObjectName: "emailInput"
            placehoder: "Email address"
            text: loginViewController.email
            onTextChanged: loginViewController.email = text
            onAccepted: loginViewController.signIn()
        }
        Text {
            objectName: "invitationHint"
            text: "You must use the email address on your invitation"
            textFormat: Text.PlainText
            font: Fonts.heading_regular_7
            color: Colors.text_6
            visible: loginViewController.accessType === LoginView.AccessType.PrivateRoom
        }
    }

    RowLayout {
        HVLoginActionButton {
            objectName: "continueButton"
            enabled: loginViewController.loginEnabled
            Layout.preferredWidth: 100
            Layout.preferredHeight: 40
            text: "Continue"
            palette.buttonText: "black"
            background: Rectangle {
                color: Colors.background_light_100
            }
            onClicked: loginViewController.signIn()
        }
    }

    HVLinkInput {
        objectName: "roomLinkInput"
        Layout.fillWidth: true
        onOpenLink: function(link) { loginViewController.joinRoomWithLink(link) }
    }
}
