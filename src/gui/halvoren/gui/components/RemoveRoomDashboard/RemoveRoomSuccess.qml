import QtQuick
import gui

// Told after a room was removed from the dashboard.
Item {
    anchors.fill: parent

    function open() { removeRoomSuccessModalItem.open() }
    function close() { removeRoomSuccessModalItem.close() }

    HVModal {
        id: removeRoomSuccessModalItem
        objectName: "removeRoomSuccessModal"
        modalSize: HVModal.ModalSize.Small
        title: "Remove room from dashboard"
        description: "You have removed yourself from the room. You will need to be re-invited to regain access to the room."
        confirmButtonText: "OK"
        showCancelButton: false
        onConfirm: close()
        onCancel: close()
    }
}
