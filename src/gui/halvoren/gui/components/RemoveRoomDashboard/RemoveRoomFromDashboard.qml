import QtQuick
import gui

// Asks before the user leaves a room for good. Keeps the room it was opened for: the room menu may
// be opened on another tile meanwhile.
HVModal {
    id: removeRoomModal
    modalSize: HVModal.ModalSize.Small
    title: "Remove room from dashboard"
    description: getDescription(roomName)
    confirmButtonText: "REMOVE ROOM"
    showCancelButton: true

    property var controller
    property string roomName: ""
    property string roomId: ""

    function getDescription(name) {
        return "Removing this room (" + name + ") from your dashboard means you will be uninvited and lose any roles you have for this room. Are you sure you wish to continue?"
    }

    function show(name, id) {
        roomName = name
        roomId = id
        open()
    }

    onConfirm: {
        if (controller)
            controller.removeRoomFromDashboard(roomId)
        close()
    }
    onCancel: close()
}
