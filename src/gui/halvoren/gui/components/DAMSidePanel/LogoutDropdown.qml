import QtQuick
import gui

// The sign-out menu under the account row's logo.
HVDropdownPopup {
    id: popup

    property var panelController: typeof controller !== "undefined" ? controller : null
    property Item logo: null

    x: 8 - (logo ? logo.width : 24)
    y: (logo ? logo.height : 24) + 12

    popupContent: HVDropdownBase {
        size: HVDropdownBase.Size.Small
        theme: HVDropdownBase.Theme.Dark
        dropdownItem: Column {
            spacing: -5
            HVDropdownItem {
                objectName: "logoutItem"
                anchors.horizontalCenter: parent.horizontalCenter
                type: HVDropdownItem.Type.MenuItem
                style: HVDropdownItem.Style.None
                size: HVDropdownItem.Size.Small
                isActiveItem: true
                buttonText: "Log out of " + (popup.panelController ? popup.panelController.email : "")
                onClicked: {
                    if (popup.panelController)
                        popup.panelController.appLogout()
                }
            }
        }
    }
}
