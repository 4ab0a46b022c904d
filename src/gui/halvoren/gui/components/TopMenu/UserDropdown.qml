import QtQuick
import QtQuick.Layouts
import gui

// The user's menu under the name: the device settings (not in a stream-only room), then the e-mail,
// the device id and how the user signed in, each only when known.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    property bool isDeviceSettingsVisible: true
    readonly property real marginsWidth: Math.max(0, leftMargin) + Math.max(0, rightMargin)

    rightMargin: 5
    width: 220

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Dark
            implicitWidth: dropdown.width
            dropdownItem: ColumnLayout {
                id: column
                spacing: 0
                HVDropdownItem {
                    objectName: "deviceSettingsRow"
                    Layout.fillWidth: true
                    visible: dropdown.isDeviceSettingsVisible
                    enabled: !!dropdown.controller && !dropdown.controller.isDeviceSettingsOpened
                    style: HVDropdownItem.Style.Icon
                    buttonIcon: IconSources.filled.device
                    buttonText: "Device settings"
                    onClicked: {
                        dropdown.controller.showDeviceSettingsModal()
                        dropdown.close()
                    }
                }
                HVDropdownItem {
                    objectName: "deviceSettingsDivider"
                    Layout.fillWidth: true
                    visible: dropdown.isDeviceSettingsVisible
                    type: HVDropdownItem.Type.Divider
                }
                HVInactiveText {
                    objectName: "userEmailText"
                    type: HVInactiveText.Type.ValueText
                    visible: footerText.length > 0
                    headerText: "Email"
                    footerText: dropdown.controller ? dropdown.controller.userEmail : ""
                    maxLength: column.width - dropdown.marginsWidth
                }
                HVInactiveText {
                    objectName: "userDeviceIdText"
                    type: HVInactiveText.Type.ValueText
                    headerText: "Device ID"
                    footerText: dropdown.controller ? dropdown.controller.userDeviceId : ""
                    maxLength: column.width - dropdown.marginsWidth
                }
                HVInactiveText {
                    objectName: "userAuthTypeText"
                    type: HVInactiveText.Type.ValueText
                    visible: footerText.length > 0
                    headerText: "Authentication"
                    footerText: dropdown.controller ? dropdown.controller.userAuthType : ""
                    maxLength: column.width - dropdown.marginsWidth
                }
            }
        }
    }
}
