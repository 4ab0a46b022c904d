import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui
import "../LandingView"

// The room asks for two-factor authentication the user has not set up: one button starts it.
TwoFactorAuthSetupController {
    id: controller
    objectName: "twoFactorAuthSetup"
    anchors.fill: parent

    LandingView {
        bodyContent: ColumnLayout {
            spacing: 32

            ColumnLayout {
                spacing: 8
                HVLabel {
                    objectName: "setupTitle"
                    text: "Private multi-factor authentication Room"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Colors.text_1
                    font: Fonts.display_regular_3
                    horizontalAlignment: Text.AlignLeft
                }
                HVLabel {
                    text: "Oops, this room requires multi-factor authentication (MFA). Click below to set it up."
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font: Fonts.heading_regular_6
                    color: Colors.text_6
                    horizontalAlignment: Text.AlignLeft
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
                    objectName: "setupButton"
                    actionText: "SET UP MFA"
                    font: Fonts.small_medium
                    enabled: !controller.mfaState.isLoading
                    onClicked: controller.setupMfa()
                }
            }
        }
    }
}
