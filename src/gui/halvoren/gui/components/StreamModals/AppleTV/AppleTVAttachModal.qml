import QtQuick
import QtQuick.Layouts
import gui

// Signing a set-top device in: the code its screen shows, whether it may come back, SUBMIT.
AppleTVAttachModalController {
    id: modalController
    objectName: "appleTvAttachModalController"
    anchors.fill: parent

    function open() { baseStreamModal.open() }

    HVModal {
        id: baseStreamModal
        // The frame is the body and its margins: no popup padding around it.
        padding: 0
        objectName: "appleTvAttachModal"
        title: "Sign in to Apple TV"
        titleIconPath: IconSources.filled.apple
        modalSize: HVModal.ModalSize.Small
        modalContainer: modalController.parent
        confirmButtonText: "SUBMIT"
        showCancelButton: true
        confirmEnabled: modalController.attachEnabled
        blockBackgroundInteraction: true
        onCancel: modalController.closeModal()
        onConfirm: modalController.attachDevice()

        modalBody: Component {
            Item {
                implicitWidth: 284
                implicitHeight: bodyColumn.implicitHeight
                ColumnLayout {
                    id: bodyColumn
                    width: parent.width
                    spacing: 12

                    ColumnLayout {
                        spacing: 4
                        Layout.topMargin: 10
                        Text {
                            text: "STEP 1"
                            textFormat: Text.PlainText
                            font: Fonts.overline_medium
                            color: Colors.text_6
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Launch the Halvoren app on your Apple TV"
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Fonts.text_regular_2
                            color: Colors.text_1
                        }
                    }

                    HVTitleColumnLayout {
                        title: "STEP 2"
                        Layout.fillWidth: true
                        content: Component {
                            TextInput {
                                id: codeTextInput
                                objectName: "codeTextInput"
                                verticalAlignment: TextInput.AlignVCenter
                                font: Fonts.heading_regular_7
                                color: Colors.text_1
                                clip: true
                                enabled: !modalController.attachState.isLoading
                                text: modalController.deviceCode
                                onTextChanged: modalController.deviceCode = text
                                Keys.onReturnPressed: if (modalController.attachEnabled) modalController.attachDevice()
                                Keys.onEnterPressed: if (modalController.attachEnabled) modalController.attachDevice()

                                Text {
                                    objectName: "codeHint"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: codeTextInput.text === ""
                                    text: "Enter the code displayed on your TV"
                                    textFormat: Text.PlainText
                                    font: Fonts.text_regular_2
                                    color: Colors.text_6
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: "Allow reconnections to this room"
                            textFormat: Text.PlainText
                            font: Fonts.text_regular_2
                            color: Colors.text_1
                        }
                        HVToggle {
                            objectName: "reusableToggle"
                            checked: modalController.deviceCodeReusable
                            onClicked: modalController.deviceCodeReusable = !modalController.deviceCodeReusable
                        }
                    }
                }
            }
        }
    }
    Component.onDestruction: baseStreamModal.close()
}
