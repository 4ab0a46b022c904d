import QtQuick
import QtQuick.Layouts
import gui

// The admin's menu: mute everyone, the do-not-disturb lock and the end of the session, each shown only
// with its right. The bar asks the questions (the lock's explanation, the end's confirmation).
HVDropdownPopup {
    id: dropdown

    property var controller: null
    readonly property var roomAccess: controller ? controller.roomAccess : null
    readonly property bool isRoomLocked: !!controller && controller.isRoomLocked === true
    // The lock's explanation is shown the first time it is switched on only.
    property bool showInfoPopup: true

    signal dndConfirmation()
    signal endSessionConfirmation()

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
                    objectName: "muteEveryoneRow"
                    Layout.fillWidth: true
                    visible: !!dropdown.roomAccess && dropdown.roomAccess.userCanMuteAll === true
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.Icon
                    buttonIcon: IconSources.filled.microphone_crossed
                    buttonText: "Mute everyone"
                    onClicked: {
                        dropdown.controller.muteAll()
                        dropdown.close()
                    }
                }
                HVDropdownItem {
                    objectName: "doNotDisturbRow"
                    Layout.fillWidth: true
                    visible: !!dropdown.roomAccess && dropdown.roomAccess.userCanEnableDnD === true
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.Toggle
                    checkable: false
                    checked: dropdown.isRoomLocked
                    showActiveOnChecked: false
                    buttonText: "Do not disturb"
                    onClicked: {
                        if (dropdown.showInfoPopup && !dropdown.isRoomLocked) {
                            dropdown.dndConfirmation()
                            dropdown.showInfoPopup = false
                        }
                        dropdown.controller.isRoomLocked = !dropdown.isRoomLocked
                    }
                }
                HVDropdownItem {
                    objectName: "endSessionRow"
                    Layout.fillWidth: true
                    visible: !!dropdown.roomAccess && dropdown.roomAccess.userCanEndSession === true
                    theme: HVDropdownItem.Theme.Light
                    buttonText: "End session"
                    onClicked: dropdown.endSessionConfirmation()
                }
            }
        }
    }
}
