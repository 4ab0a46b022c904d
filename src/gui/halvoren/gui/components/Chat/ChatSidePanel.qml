import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import gui

// The room's chat at the right edge of the live room: the messages oldest first with LOAD MORE for
// older pages, the entry for a new message or an edit, and behind the count chip deleting and
// downloading the chat, each offered by the user's rights. The controller finds the entry by its
// objectName and calls scrollRequested() when the list should show its newest message.
ChatSidePanelController {
    id: controller
    objectName: "chatSidePanelController"
    width: 365
    // Closed it waits just outside the right edge; the frame's states move it from then on.
    x: parent ? parent.width : 0

    property string roomName: ""
    readonly property var model: itemsListModel
    readonly property bool loading: !!model && model.chatState.isLoading

    function scrollRequested() {
        Qt.callLater(scrollBar.scrollToBottom)
    }

    // Places the options menu beside the message's control, kept inside the visible message area.
    // The pointer resting on the control that opened it keeps it open, as a person reads it first.
    function openOptions(item, optionsItem) {
        chatOptionsDropdown.chatsController = controller
        chatOptionsDropdown.owner = optionsItem
        chatOptionsDropdown.show(item)
        const p = optionsItem.mapToItem(flickableContainer.contentItem, optionsItem.width + 5, optionsItem.height)
        const xOffset = Math.max(0, p.x + chatOptionsDropdown.width - flickableContainer.width)
        chatOptionsDropdown.x = p.x - xOffset
        const yOffset = Math.max(0, p.y + chatOptionsDropdown.height - flickableContainer.contentY - flickableContainer.height)
        chatOptionsDropdown.y = p.y - yOffset
    }

    onEditingMessageContentChanged: chatMessageInput.text = editingMessageContent
    onVisibleChanged: {
        if (visible)
            scrollRequested()
        chatMessageInput.cancel()
        takeTyping()
    }
    // Opened, the panel takes what is typed next into its entry, whether it shows before or after it
    // hears that it is open.
    function takeTyping() {
        if (opened && visible)
            chatMessageInput.forceActiveFocus()
    }
    onOpenedChanged: takeTyping()

    HVSidePanel {
        id: sidePanel
        objectName: "chatSidePanelFrame"
        clip: true
        way: HVSidePanel.Way.FromLeft

        Item {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 9
            anchors.rightMargin: 9
            anchors.bottomMargin: 9
            anchors.topMargin: 6

            RowLayout {
                id: header
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right

                HVChip {
                    id: chatsChip
                    objectName: "chatsChip"
                    chipType: HVChip.ChipType.PanelInfo
                    chipIcon: IconSources.filled.message_text
                    chipText: controller.model && controller.model.messagesCount > 0 ? controller.model.messagesCount : ""
                    onEntered: {
                        if (controller.isChatsDeleteEnabled || controller.isChatsDownloadEnabled)
                            chatsDropdown.open()
                    }

                    HVDropdownPopup {
                        id: chatsDropdown
                        objectName: "chatsDropdown"
                        x: chatsChip.x - 5
                        y: chatsChip.height + 4
                        parentHovered: chatsChip.hovered
                        popupContent: HVDeferredContent {
                            popup: chatsDropdown
                            sourceComponent: HVDropdownBase {
                                size: HVDropdownBase.Size.Small
                                theme: HVDropdownBase.Theme.Dark
                                dropdownItem: ColumnLayout {
                                    spacing: 0
                                    HVDropdownItem {
                                        objectName: "deleteAllChatsRow"
                                        Layout.fillWidth: true
                                        type: HVDropdownItem.Type.MenuItem
                                        style: HVDropdownItem.Style.None
                                        size: HVDropdownItem.Size.Small
                                        buttonText: "Delete all chats"
                                        visible: controller.isChatsDeleteEnabled
                                        onClicked: {
                                            exportPopup.close()
                                            clearPopup.open()
                                        }
                                    }
                                    HVDropdownItem {
                                        objectName: "downloadChatsRow"
                                        Layout.fillWidth: true
                                        type: HVDropdownItem.Type.MenuItem
                                        style: HVDropdownItem.Style.None
                                        size: HVDropdownItem.Size.Small
                                        buttonText: "Download chats"
                                        visible: controller.isChatsDownloadEnabled
                                        onClicked: {
                                            clearPopup.close()
                                            exportPopup.open()
                                        }
                                    }
                                }
                            }
                        }
                    }

                    HVModal {
                        id: clearPopup
                        objectName: "chatsClearConfirmationModal"
                        modalContainer: sidePanel
                        modalSize: HVModal.ModalSize.Narrow
                        description: "Delete all chats? This action is not reversible."
                        showCancelButton: true
                        confirmButtonText: "OK"
                        confirmEnabled: !controller.loading
                        onConfirm: {
                            controller.clearAllMessages()
                            close()
                        }
                        onCancel: close()
                    }

                    ChatExportConfirmationModal {
                        id: exportPopup
                        objectName: "chatExportModal"
                        modalContainer: sidePanel
                        chatsController: controller
                        onDownload: function(start, end, extension) {
                            controller.fileExtension = extension
                            fileDialog.show(start, end, extension)
                            close()
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }

            HVButtons.IconButton {
                objectName: "chatCloseButton"
                anchors.top: parent.top
                anchors.right: parent.right
                iconSource: IconSources.filled.close_window
                iconSize: 24
                noPadding: true
                onClicked: {
                    chatMessageInput.cancel()
                    controller.opened = false
                }
            }

            // Only the messages in view are made: a chat may hold thousands. The load box stands above
            // the first message as the list's header.
            ListView {
                id: flickableContainer
                objectName: "chatMessageArea"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.topMargin: 10
                anchors.bottom: chatMessageInput.top
                anchors.bottomMargin: 10
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                spacing: 5
                // The rows themselves, read one by one: the list as one value would be copied whole
                // into every binding that reads it.
                model: controller.model
                // Items scrolled out of view take the rows scrolled in.
                reuseItems: true
                // Whether the view showed the newest message, so that messages that grow once laid out
                // keep it in view.
                property bool followsEnd: true

                onContentYChanged: followsEnd = atYEnd
                Connections {
                    target: controller.model
                    function onChatListChanged() {
                        if (controller.visible)
                            Qt.callLater(scrollBar.scrollToBottom)
                    }
                }
                onContentHeightChanged: {
                    if (controller.visible && followsEnd)
                        Qt.callLater(scrollBar.scrollToBottom)
                }

                ScrollBar.vertical: HVScrollBar {
                    id: scrollBar
                    objectName: "chatScrollBar"
                    frame: flickableContainer
                    stepSize: 0.020
                    anchors.rightMargin: -3
                    // How far the top of the view lies below the top of the list.
                    readonly property real offset: flickableContainer.contentY - flickableContainer.originY

                    function scrollToBottom() {
                        flickableContainer.positionViewAtEnd()
                        flickableContainer.followsEnd = true
                    }
                }

                header: Item {
                    objectName: "chatsMessagesBody"
                    width: content.width
                    height: loadBox.height + flickableContainer.spacing

                    Rectangle {
                        id: loadBox
                        color: "transparent"
                        radius: 0
                        width: parent.width
                        height: wheel.visible || loadMoreButton.visible ? 22 : 0

                        HVLoadingWheel {
                            id: wheel
                            objectName: "chatLoadingWheel"
                            anchors.fill: parent
                            equidistant: false
                            visible: controller.loading
                        }
                        HVButtons.TextButton {
                            id: loadMoreButton
                            objectName: "loadMoreButton"
                            anchors.centerIn: parent
                            buttonText: "LOAD MORE"
                            textColor: Colors.text_8
                            visible: !!controller.model && controller.model.isNextPageAvailable && !controller.loading
                            background: Rectangle {
                                radius: 16
                                color: loadMoreButton.hovered ? Colors.background_theme_light : Colors.background_dark_40
                                Behavior on color {
                                    ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
                                }
                            }
                            onClicked: controller.model.loadMore()
                        }
                    }
                }

                delegate: Item {
                    id: row
                    objectName: "chatMessageRow"
                    required property int index
                    readonly property var entry: controller.model.entryAt(index)
                    width: content.width
                    // The message's own top margin inside the list.
                    height: message.implicitHeight + 3

                    // A selection or an open menu belongs to the message it was made on.
                    ListView.onPooled: message.release()

                    ChatMessage {
                        id: message
                        objectName: "chatMessageItem"
                        y: 3
                        width: row.width
                        chatModelItem: row.entry
                        previousChatModelItem: row.index > 0 ? controller.model.entryAt(row.index - 1) : null
                        agentJoinTime: row.entry && row.entry.isRecordingAvailable
                                       ? controller.model.getAgentJoinTime(row.entry.recordingSessionId) : -1
                        onOpenRecording: function(item) { controller.model.openRecording(item.messageID) }
                        onOptionsClicked: function(item, optionsItem) { controller.openOptions(item, optionsItem) }
                    }
                }

                ChatEditDropdown {
                    id: chatOptionsDropdown
                    objectName: "chatOptionsDropdown"
                    parent: flickableContainer.contentItem
                    chatsController: controller
                    modalContainer: sidePanel
                }
            }

            // Over the message area: the wheel closes the options menu and steps the bar; plain items
            // take no clicks, so the messages below still do.
            Item {
                anchors.fill: flickableContainer
                WheelHandler {
                    onWheel: function(event) {
                        chatOptionsDropdown.close()
                        scrollBar.scrollElements(event)
                    }
                }
            }

            Text {
                objectName: "emptyListText"
                anchors.centerIn: flickableContainer
                text: controller.loading ? "Chat is loading..." : "No messages"
                font: Fonts.text_medium_1
                color: Colors.text_1
                visible: flickableContainer.count === 0
            }

            HVChatInput {
                id: chatMessageInput
                objectName: "chatMessageInput"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                placehoder: "Type a message..."
                enabled: !controller.loading
                onTextChanged: controller.editingMessageContent = text
                onAccepted: {
                    controller.submitEditing(true)
                    text = ""
                }
                onCancelled: {
                    controller.submitEditing(false)
                    text = ""
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "chatSaveDialog"
        fileMode: FileDialog.SaveFile

        property date startDate: new Date(NaN)
        property date endDate: new Date(NaN)

        function show(start, end, extension) {
            startDate = start
            endDate = end
            const csv = extension === "csv"
            title = csv ? "Save as csv" : "Save as txt"
            nameFilters = csv ? ["CSV files (*.csv)"] : ["Text files (*.txt)"]
            defaultSuffix = csv ? "csv" : "txt"
            selectedNameFilter.index = 0
            selectedFile = ""
            modality = Qt.platform.os === "osx" ? Qt.NonModal : Qt.WindowModal
            open()
        }

        // The chosen file as a local path (percent-escapes decoded) for the export.
        function acceptFile(url) {
            controller.model.downloadMessages(startDate, endDate, controller.localFilePath(url))
        }

        onAccepted: acceptFile(selectedFile)
    }
}
