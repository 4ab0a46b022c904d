import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui
import "../LandingView"

// The two-factor code entry: six digits, sent as soon as the last one is typed.
TwoFactorAuthController {
    id: controller
    objectName: "twoFactorAuth"
    anchors.fill: parent

    LandingView {
        bodyContent: ColumnLayout {
            spacing: 32

            ColumnLayout {
                spacing: 8
                HVLabel {
                    text: "Multi-factor authentication"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Colors.text_1
                    font: Fonts.display_regular_3
                    horizontalAlignment: Text.AlignLeft
                }
                HVLabel {
                    text: "Enter the verification code generated in your Google Authenticator app."
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font: Fonts.heading_regular_6
                    color: Colors.text_6
                    horizontalAlignment: Text.AlignLeft
                }
            }
            ColumnLayout {
                DigitCodeInput {
                    id: codeTextInput
                    objectName: "codeTextInput"
                    Layout.fillWidth: true
                    focus: true
                }
                Label {
                    id: errorLabel
                    objectName: "errorLabel"
                    text: controller.mfaState.errorMessage
                    textFormat: Text.PlainText
                    font: Fonts.heading_regular_7
                    color: "red"
                    horizontalAlignment: Text.AlignLeft
                    visible: text.length > 0
                }
            }
            RowLayout {
                spacing: 32
                HVActionButton {
                    objectName: "cancelButton"
                    actionText: "CANCEL"
                    font: Fonts.small_medium
                    onClicked: controller.cancel()
                }
                HVActionButton {
                    objectName: "verifyButton"
                    actionText: "VERIFY"
                    font: Fonts.small_medium
                    enabled: !controller.mfaState.isLoading && codeTextInput.isFilled
                    onClicked: controller.verify()
                }
            }
        }
    }
}
