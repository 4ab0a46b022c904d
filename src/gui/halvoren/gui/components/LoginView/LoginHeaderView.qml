import QtQuick
import QtQuick.Layouts
import gui

// The header of the sign-in screens: the product's logo, the alerts and the help menu.
RowLayout {
    id: header

    // The sign-in or the guest sign-in controller.
    property var controller: null

    spacing: 36
    Layout.fillWidth: true

    HVIcon {
        objectName: "loginLogo"
        Layout.preferredWidth: 224
        Layout.preferredHeight: 48
        width: 224
        height: 48
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        source: IconSources.filled.halvoren_logo
    }
    Item {
        Layout.fillWidth: true
    }
    AlertsButton {
        objectName: "loginAlertsButton"
        onShowAlerts: header.controller.showAlerts()
    }
    HelpMenuButton {
        objectName: "loginHelpMenuButton"
        onShowLiveChatModal: header.controller.showLiveChatModal()
        onShowHelpCenterModal: header.controller.showHelpCenterModal()
    }
}
