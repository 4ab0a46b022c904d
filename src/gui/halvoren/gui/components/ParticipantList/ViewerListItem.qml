import QtQuick
import QtQuick.Layouts
import gui

// Someone who only watches: initials (always muted, never speaking), the name and, for a user who
// may remove participants, "Remove from room".
ViewerListItemController {
    id: row

    property var modalContainer
    readonly property bool menuShown: !!stream && !!stream.roomAccess && stream.roomAccess.userCanKickFromRoom

    width: parent ? parent.width : 0
    implicitHeight: layout.implicitHeight
    Layout.fillWidth: true

    RowLayout {
        id: layout
        width: row.width
        spacing: 18

        HVAvatar {
            objectName: "rowAvatar"
            avatarType: HVAvatar.AvatarType.ListView
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            avatarText: row.stream ? row.stream.userNameInitials : "-"
            isActiveSpeaker: false
            isMuted: true
        }
        HVTextElide {
            objectName: "rowName"
            text: row.stream ? row.stream.name : "Unknown"
        }
        Item { Layout.fillWidth: true }
        RowMenuButton {
            id: menuButton
            objectName: "rowMenuButton"
            visible: row.menuShown
            Layout.leftMargin: -10
            Layout.rightMargin: 15
            onClicked: menu.opened ? menu.close() : menu.open()

            HVDropdownPopup {
                id: menu
                objectName: "rowMenu"
                x: -width
                y: 20
                // Open until a press elsewhere (or its choice): the pointer passing off it closes nothing.
                persistPopup: true
                closeOnPressOutside: true
                popupContent: HVDropdownBase {
                    size: HVDropdownBase.Size.Small
                    theme: HVDropdownBase.Theme.Dark
                    dropdownItem: ColumnLayout {
                        StreamMenuItem {
                            objectName: "removeFromRoomItem"
                            iconSource: IconSources.filled.stop
                            iconColor: Colors.system_warning_4
                            text: "Remove from room"
                            Layout.bottomMargin: 4
                            onClicked: {
                                removal.open()
                                menu.close()
                            }
                        }
                    }
                }
            }
        }
    }

    RemoveParticipantModal {
        id: removal
        objectName: "removeParticipantModal"
        parent: row.modalContainer
        modalContainer: row.modalContainer
        streamMenuController: row.stream
    }
}
