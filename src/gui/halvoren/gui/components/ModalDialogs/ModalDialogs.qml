import QtQuick
import QtQuick.Layouts
import gui

// The main window's dialogs, ready above every screen: removed from a room, session ended, and the
// alerts. Each opens on request and closes only by its own button.
ModalDialogController {
    id: controller
    objectName: "modalDialogs"
    anchors.fill: parent

    Item {
        id: kickedFromRoom
        objectName: "kickedFromRoomModal"
        property string roomName: ""
        readonly property alias modal: kickedModal
        function open(name) {
            roomName = name
            kickedModal.open()
        }
        function close() { kickedModal.close() }

        HVModal {
            id: kickedModal
            modalContainer: controller
            modalSize: HVModal.ModalSize.Small
            title: ""
            description: "You've been removed from the room `" + kickedFromRoom.roomName + "` by a room admin.\n"
                + "Please contact the room owner before re-entering the room."
            confirmButtonText: "OK"
            showCancelButton: false
            onConfirm: close()
            onCancel: close()
        }
    }

    Item {
        objectName: "roomSessionEndedModal"
        readonly property alias modal: sessionEndedModal
        function open() { sessionEndedModal.open() }
        function close() { sessionEndedModal.close() }

        HVModal {
            id: sessionEndedModal
            modalContainer: controller
            modalSize: HVModal.ModalSize.Narrow
            title: "Session ended"
            description: "The room admin has ended this session."
            confirmButtonText: "OK"
            showCancelButton: false
            onConfirm: close()
            onCancel: close()
        }
    }

    Item {
        objectName: "alertsModal"
        readonly property alias modal: alertsPopup
        function open() { alertsPopup.open() }
        function close() { alertsPopup.close() }

        HVDropdownPopup {
            id: alertsPopup
            parent: controller
            width: controller.width / 2
            height: controller.height / 2
            x: (controller.width - width) / 2
            y: (controller.height - height) / 2
            persistPopup: true
            closeOnPressOutside: false
            modal: true
            focus: true

            popupContent: HVDropdownBase {
                HVDragHandler { target: alertsPopup.contentItem }
                dropdownItem: ColumnLayout {
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.preferredHeight: 36
                        Text {
                            Layout.leftMargin: 10
                            Layout.rightMargin: 10
                            text: "Alerts"
                            font: Fonts.text_medium_1
                            color: Colors.text_1
                        }
                        Item { Layout.fillWidth: true }
                        HVButtons.IconButton {
                            objectName: "alertsCloseButton"
                            iconSource: IconSources.filled.close_window
                            iconWidth: 16
                            iconHeight: 16
                            onClicked: alertsPopup.close()
                        }
                    }
                    AlertsModal {
                        objectName: "alertsModalList"
                        Layout.margins: 10
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                    }
                }
            }
        }
    }
}
