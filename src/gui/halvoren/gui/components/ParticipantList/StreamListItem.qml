import QtQuick
import QtQuick.Layouts
import gui

// A content stream: its name (the owner's and the kind when the owner is in the room), the
// speaking icon and the stream's menu.
ParticipantListItemController {
    id: row

    property var modalContainer
    readonly property bool publishes: !!stream && stream.isPublisher
    readonly property var access: stream ? stream.roomAccess : null
    readonly property bool menuShown: !!stream
                                      && (publishes || (!!access && (access.userCanMuteAll || access.userCanKickFromRoom)))

    // Room left by the menu button and the icons with the spacing around them (their implicit widths).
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

        HVTextElide {
            objectName: "rowName"
            text: row.streamName
            Layout.fillWidth: true
            maxNameLength: Math.max(0, row.width - row.reservedWidth)
        }
        StreamActivityIcons {
            id: icons
            streamController: row.stream
            participantListStream: true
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
