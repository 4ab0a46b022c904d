import QtQuick
import QtQuick.Layouts
import gui

// The start-recording dialog of the older recordings: the name and a notice; everything else keeps the
// controller's defaults.
StartRecordingModalController {
    id: modalController
    objectName: "modalController"
    anchors.fill: parent

    function open() { baseModal.open() }

    component TitleBox: ColumnLayout {
        id: titleBox
        property string title: ""
        property string counter: ""
        property Component content: null
        spacing: 4

        Text {
            text: titleBox.title
            textFormat: Text.PlainText
            font: Fonts.overline_medium
            color: Colors.text_6
            Layout.leftMargin: 4
            Layout.rightMargin: 4
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            color: Colors.transparent
            border.width: 1
            border.color: Colors.background_light_20
            radius: 3

            Loader {
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                asynchronous: false
                sourceComponent: titleBox.content
            }
            Text {
                objectName: "nameCounter"
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: titleBox.counter
                textFormat: Text.PlainText
                font: Fonts.text_regular_3
                color: Colors.background_light_20
            }
        }
    }

    HVModal {
        id: baseModal
        // The frame is the body and its margins: no popup padding around it.
        padding: 0
        objectName: "startRecordingModal"
        modalContainer: modalController.parent
        title: "Start recording"
        confirmButtonText: "START RECORDING"
        showCancelButton: true
        confirmEnabled: modalController.startRecordingEnabled
        onCancel: modalController.closeModal()
        onConfirm: {
            modalController.closeModal()
            modalController.execute()
        }
        modalBody: Component {
            Item {
                implicitWidth: 520
                implicitHeight: 280
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 12

                    TitleBox {
                        id: nameBox
                        title: "RECORDING NAME"
                        Layout.fillWidth: true
                        content: Component {
                            TextInput {
                                objectName: "recordingNameInput"
                                verticalAlignment: TextInput.AlignVCenter
                                font: Fonts.text_regular_2
                                color: Colors.text_1
                                clip: true
                                maximumLength: 60
                                text: modalController.recordingName
                                onTextChanged: {
                                    modalController.recordingName = text
                                    nameBox.counter = text.length + "/60"
                                }
                                Component.onCompleted: nameBox.counter = text.length + "/60"
                            }
                        }
                    }
                    Text {
                        objectName: "legacyNotice"
                        Layout.topMargin: 8
                        Layout.leftMargin: 5
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Fonts.small_medium
                        color: Colors.text_1
                        text: "Heads up! We are actively upgrading the Recording feature. During this time you may \n"
                            + "experience unreliable performance. Please contact Support with any questions."
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }
    Component.onDestruction: baseModal.close()
}
