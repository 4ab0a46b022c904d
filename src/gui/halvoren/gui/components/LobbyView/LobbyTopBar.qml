import QtQuick
import QtQuick.Layouts
import gui
import "../TopMenu"

// The lobby's top bar: the logo back to the dashboard, the help menu and the user's name with the
// account's details.
LobbyTopBarController {
    id: topBar
    objectName: "topBarController"
    height: 48

    function closePopups() {
        helpMenu.close()
        userDropdown.close()
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.background_dark_100
    }

    RowLayout {
        anchors.fill: parent
        spacing: 10

        HVIcon {
            objectName: "lobbyLogo"
            Layout.leftMargin: 15
            Layout.preferredWidth: 113
            Layout.preferredHeight: 24
            width: 113
            height: 24
            source: IconSources.filled.halvoren_logo
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: topBar.backToDashboard()
            }
        }

        Item {
            Layout.fillWidth: true
        }

        HelpMenuButton {
            id: helpMenu
            objectName: "lobbyHelpMenu"
            onEntered: topBar.closePopups()
            onShowLiveChatModal: topBar.showLiveChatModal()
            onShowHelpCenterModal: topBar.showHelpCenterModal()
        }

        Text {
            id: userName
            objectName: "lobbyUserName"
            Layout.rightMargin: 15
            text: topBar.userDisplayName
            textFormat: Text.PlainText
            font: Fonts.text_medium_1
            color: Colors.text_1

            MouseArea {
                id: userNameArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.ArrowCursor
                onEntered: {
                    topBar.closePopups()
                    if (userDropdown.enabled)
                        userDropdown.open()
                }
            }

            LobbyUserDropdown {
                id: userDropdown
                objectName: "lobbyUserDropdown"
                controller: topBar
                x: userName.width - width + 5
                y: userName.height + 9
                parentHovered: enabled && userNameArea.containsMouse
            }
        }
    }
}
