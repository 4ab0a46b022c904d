import QtQuick
import gui

// The KLT stream keys over the room: its one action first reveals the key, then creates a new one.
KLTModalController {
    id: modalController
    objectName: "kltModalController"
    anchors.fill: parent

    function open() { baseModal.open() }

    HVModal {
        id: baseModal
        // The frame is the body and its margins: no popup padding around it.
        padding: 0
        objectName: "kltModal"
        modalContainer: modalController.parent
        title: "KLT Stream Keys"
        showCustomLeftButton: true
        showCancelButton: false
        showConfirmButton: false
        leftActionButtonText: !bodyItem || bodyItem.isStreamKeyHidden ? "Show stream key" : "Refresh stream key"
        onCancel: modalController.closeModal()
        onLeftAction: {
            if (bodyItem && bodyItem.isStreamKeyHidden)
                bodyItem.isStreamKeyHidden = false
            else
                modalController.createStreamKey()
        }
        modalBody: Component {
            KLTModalContent {
                objectName: "kltModalContent"
                controller: modalController
                implicitWidth: 520
                implicitHeight: 450
            }
        }
    }
    Component.onDestruction: baseModal.close()
}
