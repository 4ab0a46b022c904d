import QtQuick
import QtQuick.Layouts
import gui

// The menu of one local device switch: its settings, a divider and the switch itself. The three device
// menus are this document with their texts and icons.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    property bool deviceOn: false
    property string settingsText: ""
    property string turnOffText: ""
    property string turnOnText: ""
    property url turnOffIcon
    property url turnOnIcon
    // Whether the settings row needs the controller (the microphone's does not).
    property bool settingsNeedController: true

    signal toggled()

    width: 190

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Light
            implicitWidth: 190
            dropdownItem: ColumnLayout {
                spacing: 0
                HVDropdownItem {
                    objectName: "settingsRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    buttonText: dropdown.settingsText
                    enabled: !(dropdown.controller && dropdown.controller.isDeviceSettingsOpened)
                        && (!dropdown.settingsNeedController || !!dropdown.controller)
                    onClicked: {
                        if (dropdown.controller)
                            dropdown.controller.showDeviceSettingsModal()
                        dropdown.close()
                    }
                }
                HVDropdownItem {
                    Layout.fillWidth: true
                    type: HVDropdownItem.Type.Divider
                }
                HVDropdownItem {
                    objectName: "switchRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    type: HVDropdownItem.Type.PrimaryAction
                    buttonIcon: dropdown.deviceOn ? dropdown.turnOffIcon : dropdown.turnOnIcon
                    buttonText: dropdown.deviceOn ? dropdown.turnOffText : dropdown.turnOnText
                    onClicked: {
                        dropdown.toggled()
                        dropdown.close()
                    }
                }
            }
        }
    }
}
