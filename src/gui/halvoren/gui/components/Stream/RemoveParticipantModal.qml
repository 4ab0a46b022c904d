import QtQuick
import gui

// The question asked before a participant is removed from the room: OK closes it, then removes; cancel
// only closes it. It stays open until a button is pressed and leaves the window usable meanwhile.
HVModal {
    id: modal

    property var streamMenuController: undefined

    modalContainer: parent
    modalSize: HVModal.ModalSize.Small
    persistPopup: true
    blockBackgroundInteraction: false
    title: "Remove from room"
    description: streamMenuController ? "Remove " + streamMenuController.name
                                        + " from the room? The user will be kicked out immediately." : ""
    confirmButtonText: "OK"
    showConfirmButton: true
    showCancelButton: true

    onConfirm: {
        const controller = streamMenuController
        modal.close()
        if (controller)
            controller.removeFromRoom()
    }
    onCancel: modal.close()
}
