import QtQuick
import gui

// The set-top device attach dialog: the code the television shows, then ATTACH.
AppleTVAttachModalController {
    id: controller
    objectName: "appleTVAttachModalController"
    anchors.fill: parent

    function open() { attachModal.open() }

    HVModal {
        id: attachModal
        modalSize: HVModal.ModalSize.Small
        title: "Apple TV sign-in"
        description: "Enter the code shown on your Apple TV."
        confirmButtonText: "ATTACH"
        showCancelButton: true
        confirmEnabled: codeField !== null && codeField.text.length > 0
        modalBody: Component {
            Rectangle {
                width: 280
                height: 32
                color: Colors.transparent
                border.width: 1
                border.color: Colors.background_light_20
                radius: 3
                TextInput {
                    id: codeInput
                    objectName: "appleTVCodeInput"
                    anchors.fill: parent
                    anchors.margins: 8
                    color: Colors.text_1
                    font: Fonts.text_regular_2
                    maximumLength: 12
                    Component.onCompleted: attachModal.codeField = codeInput
                }
            }
        }
        property var codeField: null
        onConfirm: controller.attach(codeField ? codeField.text : "")
        onCancel: controller.cancel()
    }
    Component.onDestruction: attachModal.close()
}
