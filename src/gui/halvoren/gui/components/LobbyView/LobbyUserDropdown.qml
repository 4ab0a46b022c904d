import QtQuick
import QtQuick.Layouts
import gui

// The signed-in user's details under the name: e-mail, user id and how the user signed in, each only
// when known. Without an e-mail or an id there is nothing to open.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    // The room the values' elision leaves: the column less the popup's margins.
    readonly property real marginsWidth: Math.max(0, leftMargin) + Math.max(0, rightMargin)

    rightMargin: 5
    width: 190
    enabled: controller !== null && (controller.userEmail.length > 0 || controller.userId.length > 0)

    popupContent: HVDropdownBase {
        size: HVDropdownBase.Size.Medium
        theme: HVDropdownBase.Theme.Light
        implicitWidth: dropdown.width
        dropdownItem: ColumnLayout {
            id: column
            spacing: 0

            HVInactiveText {
                type: HVInactiveText.Type.ValueText
                visible: footerText.length > 0
                headerText: "Email"
                footerText: dropdown.controller ? dropdown.controller.userEmail : ""
                maxLength: column.width - dropdown.marginsWidth - 10
            }
            HVInactiveText {
                type: HVInactiveText.Type.ValueText
                visible: footerText.length > 0
                headerText: "User id"
                footerText: dropdown.controller ? dropdown.controller.userId : ""
                maxLength: column.width - dropdown.marginsWidth - 10
            }
            HVInactiveText {
                type: HVInactiveText.Type.ValueText
                visible: footerText.length > 0
                headerText: "Authentication"
                footerText: dropdown.controller ? dropdown.controller.userAuthType : ""
                maxLength: column.width - dropdown.marginsWidth
            }
        }
    }
}
