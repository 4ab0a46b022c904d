import QtQuick
import gui

// The questions a room link may need before it is followed: leaving the current room, and moving to
// the link's server environment for this run or for good.
LinkHandlerViewController {
    id: root
    anchors.fill: parent

    Item {
        objectName: "roomJoinConfirmationModal"
        function open() { roomJoinModal.open() }
        function close() { roomJoinModal.close() }

        HVModal {
            id: roomJoinModal
            objectName: "roomJoinModal"
            modalContainer: root
            closeOnPressOutside: true
            modalSize: HVModal.ModalSize.Narrow
            description: "Join the new room?\nYou'll be leaving the current room."
            confirmButtonText: "OK"
            showCancelButton: true
            onConfirm: root.roomJoinConfirm()
            onCancel: root.roomJoinCancel()
        }
    }

    Item {
        objectName: "envChangeConfirmationModal"
        function open() { envChangeModal.open() }
        function close() { envChangeModal.close() }

        HVModal {
            id: envChangeModal
            objectName: "envChangeModal"
            modalContainer: root
            closeOnPressOutside: true
            modalSize: HVModal.ModalSize.Small
            description: "You're accessing a room in a different domain. Do you want to make this domain\nyour new default? Your dashboard will only show rooms on your default domain."
            confirmButtonText: "Yes"
            cancelButtonText: "No, just go to the room"
            showCancelButton: true
            onConfirm: root.envChangeConfirm()
            onCancel: root.envChangeCancel()
        }
    }

    Item {
        objectName: "envSaveConfirmationModal"
        function open(hostname) {
            envSaveModal.hostname = hostname
            envSaveModal.open()
        }
        function close() { envSaveModal.close() }

        HVModal {
            id: envSaveModal
            objectName: "envSaveModal"
            property string hostname: ""
            modalContainer: root
            closeOnPressOutside: true
            modalSize: HVModal.ModalSize.Regular
            description: "Click confirm to update your desktop app configuration to point to the " + hostname + " domain for your dashboard."
            // The confirm button keeps the change for this run, the cancel button saves it: the texts say so.
            confirmButtonText: "No, just go to the room"
            cancelButtonText: "Confirm and go to the room"
            showCancelButton: true
            onConfirm: root.envSaveTemporary(true)
            onCancel: root.envSaveTemporary(false)
        }
    }
}
