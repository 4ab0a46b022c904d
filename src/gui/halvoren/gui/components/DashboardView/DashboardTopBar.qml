import QtQuick
import QtQuick.Layouts
import gui

// The dashboard's top bar: logo, the account's lines and pills, alerts, help and the user menu.
Item {
    id: topBar
    objectName: "dashboardTopBarController"
    height: 68
    width: parent ? parent.width : 0

    property DashboardViewController dashboardViewController
    property var dashboardState
    readonly property alias userMenu: dashboardMenuDropdown

    function getInitials(displayName) {
        return displayName.split(" ").map(function(piece) { return piece.charAt(0) }).slice(0, 2).join("").toUpperCase()
    }

    component InfoPill: Rectangle {
        property string text: ""
        height: 26
        radius: 13
        color: Colors.background_dark_100
        width: pillLabel.contentWidth + 16
        Text {
            id: pillLabel
            anchors.centerIn: parent
            font: Fonts.text_regular_2
            color: Colors.text_1
            text: parent.text
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.background_theme_light
    }

    RowLayout {
        anchors.fill: parent
        spacing: 36

        HVIcon {
            source: IconSources.filled.halvoren_logo
            Layout.preferredWidth: 149
            Layout.preferredHeight: 32
            Layout.leftMargin: 19
            Layout.alignment: Qt.AlignVCenter
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: topBar.dashboardViewController.goToDashboard()
            }
        }

        Item { Layout.fillWidth: true }

        Column {
            spacing: 3
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            Text {
                objectName: "accountNameLine"
                textFormat: Text.PlainText
                anchors.right: parent.right
                horizontalAlignment: Text.AlignRight
                font: Fonts.text_regular_2
                color: Colors.text_1
                text: topBar.dashboardState ? topBar.dashboardState.userDisplayName + " | ID " + topBar.dashboardState.userId : ""
            }
            Text {
                objectName: "accountEmailLine"
                textFormat: Text.PlainText
                anchors.right: parent.right
                horizontalAlignment: Text.AlignRight
                font: Fonts.text_regular_2
                color: Colors.text_1
                text: topBar.dashboardState ? topBar.dashboardState.userEmail : ""
            }
        }

        Row {
            spacing: 6
            Layout.alignment: Qt.AlignVCenter
            visible: !!topBar.dashboardState && (topBar.dashboardState.isUserGuest || topBar.dashboardState.didUserLogInWithSSO
                                                 || topBar.dashboardState.isUserAuthVerified)
            InfoPill { objectName: "guestPill"; text: "Guest"; visible: !!topBar.dashboardState && topBar.dashboardState.isUserGuest }
            InfoPill { objectName: "ssoPill"; text: "SSO"; visible: !!topBar.dashboardState && topBar.dashboardState.didUserLogInWithSSO }
            InfoPill { objectName: "mfaPill"; text: "MFA"; visible: !!topBar.dashboardState && topBar.dashboardState.isUserAuthVerified }
        }

        AlertsButton {
            Layout.alignment: Qt.AlignVCenter
            onShowAlerts: topBar.dashboardViewController.showAlerts()
        }

        HelpMenuButton {
            Layout.alignment: Qt.AlignVCenter
            onEntered: dashboardMenuDropdown.close()
            onShowLiveChatModal: topBar.dashboardViewController.showLiveChatModal()
            onShowHelpCenterModal: topBar.dashboardViewController.showHelpCenterModal()
        }

        Rectangle {
            id: userMenuButton
            objectName: "userMenuButton"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Layout.rightMargin: 32
            Layout.alignment: Qt.AlignVCenter
            color: Colors.background_light_40
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                font: Fonts.text_medium_1
                color: Colors.text_1
                text: topBar.getInitials(topBar.dashboardState ? topBar.dashboardState.userDisplayName : "")
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: dashboardMenuDropdown.open()
            }

            HVDropdownPopup {
                id: dashboardMenuDropdown
                objectName: "dashboardMenuDropdown"
                persistPopup: true
                closeOnPressOutside: true
                y: userMenuButton.height + 9
                x: userMenuButton.width - width
                popupContent: HVDropdownBase {
                    size: HVDropdownBase.Size.Medium
                    theme: HVDropdownBase.Theme.Light
                    dropdownItem: Column {
                        spacing: 0
                        Repeater {
                            model: [
                                { text: "About", icon: IconSources.outline.info_question_mark, shown: true, act: function() { topBar.dashboardViewController.openAbout() } },
                                { text: "Account", icon: IconSources.filled.user, shown: !(topBar.dashboardState && topBar.dashboardState.isUserGuest), act: function() { topBar.dashboardViewController.goToAccount() } },
                                { text: "Admin portal", icon: IconSources.filled.doors, shown: !!topBar.dashboardState && topBar.dashboardState.canViewAdminPortal, act: function() { Qt.openUrlExternally(topBar.dashboardViewController.hostUrl + "admin/") } },
                                { text: "Stream to Rodazuvur", icon: IconSources.filled.doors, shown: topBar.dashboardViewController.presenterEnabled, act: function() { topBar.dashboardViewController.streamToPresenter() } },
                                { text: "Settings", icon: IconSources.outline.settings, shown: topBar.dashboardViewController.settingsEnabled, act: function() { topBar.dashboardViewController.openSettings() } },
                                { text: "Sign out", icon: IconSources.outline.exit, shown: true, act: function() { topBar.dashboardViewController.logOut() } }
                            ]
                            HVDropdownItem {
                                objectName: "userMenuRow:" + modelData.text
                                type: HVDropdownItem.Type.MenuItem
                                style: HVDropdownItem.Style.Icon
                                isActiveItem: true
                                buttonText: modelData.text
                                buttonIcon: modelData.icon
                                visible: modelData.shown
                                onClicked: {
                                    modelData.act()
                                    dashboardMenuDropdown.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
