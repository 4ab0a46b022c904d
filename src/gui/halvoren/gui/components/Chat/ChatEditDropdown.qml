import QtQuick
import QtQuick.Layouts
import gui

// The options of one of the user's own messages: delete (after a question) and modify.
HVDropdownPopup {
    id: optionsDropdown

    property var chatsController: ChatSidePanelController
    property var modalContainer
    property var messageID: ""
    readonly property alias deleteConfirmation: deleteConfirmation

    function show(chatModelItem) {
        messageID = chatModelItem.messageID
        open()
    }

    popupContent: HVDeferredContent {
        popup: optionsDropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Small
            theme: HVDropdownBase.Theme.Dark
            dropdownItem: ColumnLayout {
                spacing: 0
                HVDropdownItem {
                    objectName: "deleteChatRow"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignHCenter
                    type: HVDropdownItem.Type.MenuItem
                    style: HVDropdownItem.Style.None
                    size: HVDropdownItem.Size.Small
                    customAlignment: Qt.AlignHCenter
                    buttonText: "Delete chat"
                    onClicked: {
                        deleteConfirmation.open()
                        optionsDropdown.close()
                    }
                }
                HVDropdownItem {
                    objectName: "modifyChatRow"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignHCenter
                    type: HVDropdownItem.Type.MenuItem
                    style: HVDropdownItem.Style.None
                    size: HVDropdownItem.Size.Small
                    customAlignment: Qt.AlignHCenter
                    buttonText: "Modify chat"
                    onClicked: {
                        if (optionsDropdown.chatsController)
                            optionsDropdown.chatsController.beginEditing(optionsDropdown.messageID)
                        optionsDropdown.close()
                    }
                }
            }
        }
    }

    HVModal {
        id: deleteConfirmation
        objectName: "chatDeleteConfirmationModal"
        parent: optionsDropdown.modalContainer
        modalContainer: optionsDropdown.modalContainer
        persistPopup: true
        description: "Delete this chat?"
        confirmButtonText: "OK"
        modalSize: HVModal.ModalSize.Narrow
        showCancelButton: true
        onConfirm: {
            if (optionsDropdown.chatsController)
                optionsDropdown.chatsController.itemsListModel.deleteMessage(optionsDropdown.messageID)
            close()
        }
        onCancel: close()
    }
}
