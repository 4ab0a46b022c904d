import QtQuick
import gui

// Told once a secure recording has started; the room screen's controller opens it by name.
Item {
    id: recordingWarning
    objectName: "recordingWarningPopup"
    property alias modalContainer: modal.modalContainer

    function open() { modal.open() }
    function close() { modal.close() }

    HVModal {
        id: modal
        objectName: "recordingWarningModal"
        parent: modal.modalContainer ? modal.modalContainer : recordingWarning
        modalSize: HVModal.ModalSize.Small
        title: "Secure recording started"
        description: "This session is being recorded."
        confirmButtonText: "OK"
        showCancelButton: false
        onConfirm: close()
    }
}
