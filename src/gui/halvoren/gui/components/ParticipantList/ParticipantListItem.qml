import QtQuick
import QtQuick.Layouts
import gui

// A publishing participant: initials with the speaking and muted badges, the name, the activity
// icons and, except on the user's own camera, the menu when there is something to do.
ParticipantListItemController {
    id: row

    property var modalContainer
    readonly property bool publishes: !!stream && stream.isPublisher
    // The user's own camera: a participant stream going out.
    readonly property bool ownCamera: !!stream && stream.streamType === 0 && stream.streamDirection === 0
    readonly property var access: stream ? stream.roomAccess : null
    readonly property bool menuShown: !!stream && !ownCamera
                                      && (publishes || (!!access && (access.userCanMuteAll || access.userCanKickFromRoom)))

    readonly property real reservedWidth: (menuButton.visible ? menuButton.implicitWidth : 0)
                                          + (icons.visible ? icons.implicitWidth : 0) + 2 * 18

    width: parent ? parent.width : 0
    implicitHeight: layout.implicitHeight
    // Dimmed while nothing is known of it (its connection, or the room's, is lost).
    opacity: !!stream && stream.hasConnectionIssues ? 0.4 : 1
    Layout.fillWidth: true

    RowLayout {
        id: layout
        width: row.width
        spacing: 18

        HVAvatar {
            objectName: "rowAvatar"
            avatarType: HVAvatar.AvatarType.ListView
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            avatarText: row.stream ? row.stream.userNameInitials : "-"
            isActiveSpeaker: row.publishes && row.stream.isActiveSpeaker
            isMuted: row.publishes && (!row.stream.audioCaptureEnabled || !row.stream.hasAudioSource)
        }
        HVTextElide {
            objectName: "rowName"
            text: row.streamName
            // Room left by the menu button and the icons with the spacing around them (their implicit
            // widths: the layout sets their widths from the name's).
            maxNameLength: Math.max(0, row.width - row.reservedWidth)
        }
        Item { Layout.fillWidth: true }
        StreamActivityIcons {
            id: icons
            streamController: row.stream
            participantListStream: true
            overlayVisible: true
            visible: row.publishes || !row.stream
            Layout.rightMargin: menuButton.visible ? 0 : 15
        }
        RowMenuButton {
            id: menuButton
            objectName: "rowMenuButton"
            visible: row.menuShown
            onClicked: rowMenu.toggle()
        }
    }

    ParticipantRowMenu {
        id: rowMenu
        stream: row.stream
        modalContainer: row.modalContainer
        anchorItem: menuButton
    }
}
