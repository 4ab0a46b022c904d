import QtQuick
import QtQuick.Layouts
import gui

// One person who asks to enter: initials in the list, "ACCESS REQUEST" on a card, the name, the
// e-mail and how they signed in; admit and deny for whoever may answer, or VIEW ALL on the card that
// stands for the rest.
RowLayout {
    id: person

    enum AuthMethodType {
        Unauthenticated = 0,
        SSO = 1,
        Guest = 2,
        Okta = 3
    }

    property var participantData
    property var handler
    property bool isNotification: true
    property bool isOverflowItem: false
    property string overflowText: ""
    readonly property int authMethod: participantData ? participantData.authenticationMethod
                                                      : WaitingParticipant.AuthMethodType.Unauthenticated
    readonly property string email: participantData ? participantData.email : ""
    readonly property string name: participantData ? participantData.name : "Undefined"
    readonly property string initials: participantData ? participantData.nameInitials : "-"
    spacing: 18

    function authTypeToString(method) {
        switch (method) {
        case WaitingParticipant.AuthMethodType.SSO: return "SSO"
        case WaitingParticipant.AuthMethodType.Guest: return "Guest"
        case WaitingParticipant.AuthMethodType.Okta: return "Authenticated by Okta"
        default: return "Unauthenticated user"
        }
    }

    HVAvatar {
        visible: !person.isNotification
        avatarType: HVAvatar.AvatarType.ListView
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        avatarText: person.initials
    }

    ColumnLayout {
        spacing: 2
        Text {
            visible: person.isNotification
            text: "ACCESS REQUEST"
            font: Fonts.overline_semibold
            color: Colors.text_8
            elide: Text.ElideRight
        }
        Text {
            objectName: "waitingName"
            text: person.name
            textFormat: Text.PlainText
            font: Fonts.text_regular_1
            color: Colors.text_1
            elide: Text.ElideRight
            Layout.maximumWidth: 150
        }
        Text {
            visible: person.email !== "" && !person.isOverflowItem
            text: person.email
            textFormat: Text.PlainText
            font: Fonts.text_medium_3
            color: Colors.text_8
            elide: Text.ElideRight
            Layout.maximumWidth: 150
        }
        Text {
            objectName: "waitingMethod"
            readonly property string shown: person.isOverflowItem ? person.overflowText : person.authTypeToString(person.authMethod)
            text: shown
            textFormat: Text.PlainText
            font: Fonts.text_medium_3
            color: shown === "Unauthenticated user" ? Colors.system_warning_4 : Colors.text_8
            elide: Text.ElideRight
            Layout.maximumWidth: 150
        }
    }

    Item { Layout.fillWidth: true }

    Row {
        objectName: "answerButtons"
        spacing: 9
        visible: !person.isOverflowItem
        HVButtons.IconButton {
            objectName: "admitButton"
            iconSource: IconSources.filled.accept
            iconSize: 20
            colorNormal: Colors.text_1
            noPadding: true
            Rectangle { anchors.centerIn: parent; width: 28; height: 28; radius: 20; color: Colors.system_success_4; z: -1 }
            onClicked: person.handler.admit(person.participantData.id)
        }
        HVButtons.IconButton {
            objectName: "denyButton"
            iconSource: IconSources.filled.deny
            iconSize: 20
            colorNormal: Colors.text_1
            noPadding: true
            Rectangle { anchors.centerIn: parent; width: 28; height: 28; radius: 14; color: Colors.system_warning_4; z: -1 }
            onClicked: person.handler.deny(person.participantData.id)
        }
    }

    HVBackgroundButton {
        objectName: "viewAllButton"
        visible: person.isOverflowItem
        Layout.alignment: Qt.AlignHCenter
        size: HVBackgroundButton.Size.Medium
        theme: HVBackgroundButton.Theme.Light
        buttonText: "VIEW ALL"
        onClicked: person.handler.openParticipantList()
    }
}
