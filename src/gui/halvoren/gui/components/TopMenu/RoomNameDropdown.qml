import QtQuick
import QtQuick.Layouts
import gui

// The room's menu under its name: its settings and access (each only with its right), its
// recordings, and what kind of room it is and whose.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    readonly property var roomAccess: controller ? controller.roomAccess : null
    readonly property bool canUpdate: !!roomAccess && roomAccess.userCanUpdateRoom === true
    readonly property bool canInvite: !!roomAccess && roomAccess.userCanInvite === true
    readonly property string roomType: !!roomAccess && roomAccess.isRoomPublic === true ? "Open"
        : !!roomAccess && roomAccess.isRoomMfaRequired === true ? "PrivateMFA" : "Private"

    width: 200

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Light
            implicitWidth: 200
            dropdownItem: ColumnLayout {
                spacing: 0
                HVDropdownItem {
                    objectName: "roomSettingsRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.Icon
                    buttonIcon: IconSources.filled.settings
                    buttonText: "Room settings"
                    isActiveItem: dropdown.canUpdate
                    onClicked: {
                        if (dropdown.canUpdate) {
                            dropdown.controller.showRoomSettings()
                            dropdown.close()
                        }
                    }
                }
                HVDropdownItem {
                    objectName: "roomAccessRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.Icon
                    buttonIcon: IconSources.filled.lock
                    buttonText: "Room access"
                    isActiveItem: dropdown.canInvite
                    onClicked: {
                        if (dropdown.canInvite) {
                            dropdown.controller.showRoomAccess()
                            dropdown.close()
                        }
                    }
                }
                HVDropdownItem {
                    objectName: "recordingsRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.Icon
                    buttonIcon: IconSources.filled.recordings
                    buttonText: "Recordings"
                    onClicked: {
                        dropdown.controller.showRecordings()
                        dropdown.close()
                    }
                }
                HVDropdownItem {
                    Layout.fillWidth: true
                    type: HVDropdownItem.Type.Divider
                }
                HVInactiveText {
                    objectName: "roomTypeText"
                    type: HVInactiveText.Type.ValueText
                    headerText: "Room Type"
                    footerText: dropdown.roomType
                }
                HVInactiveText {
                    objectName: "roomOwnerText"
                    Layout.bottomMargin: 3
                    type: HVInactiveText.Type.ValueText
                    headerText: "Room Owner"
                    footerText: dropdown.controller ? dropdown.controller.roomOwner : ""
                }
            }
        }
    }
}
