import QtQuick
import gui

// The start-recording dialog of the newer recordings: the full form, START RECORDING while the name is
// not blank. Cancel and the title bar's close only close it; confirm closes it and then starts.
StartRecordingModalController {
    id: modalController
    objectName: "modalController"
    anchors.fill: parent

    function open() { baseModal.open() }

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
            StartRecordingModalContent {
                objectName: "startRecordingModalContent"
                implicitWidth: 314
                controller: modalController
            }
        }
    }
    Component.onDestruction: baseModal.close()
}
