import QtQuick
import gui

// A ready-made delete-all question for a chat panel's controller.
HVModal {
    property var chatsController: ChatSidePanelController

    description: "Delete all chats? This action is not reversible."
    showCancelButton: true
    confirmEnabled: !!chatsController && !!chatsController.itemsListModel
                    && !chatsController.itemsListModel.chatState.isLoading
    confirmButtonText: "OK"
    modalSize: HVModal.ModalSize.Narrow
}
