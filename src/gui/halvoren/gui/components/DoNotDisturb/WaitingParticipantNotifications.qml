import QtQuick
import QtQuick.Layouts
import gui

// The access-request cards at the top right of the live room: up to three people not seen yet in
// the panel, and a card for the rest that opens the panel.
WaitingParticipantListController {
    id: notifications
    objectName: "waitingParticipantNotifications"
    visible: participantCount !== 0

    readonly property int overflowIndex: 3
    readonly property var newParticipants: {
        void (participantCount)
        const shown = []
        for (const person of waitingParticipants) {
            if (!person.hide)
                shown.push(person)
        }
        return shown
    }
    // "& others", "& 1 other", "& 3 others": every waiting person past the fourth, seen or not.
    function overflowText(count) {
        const n = count - 4
        return "&" + (n !== 0 ? " " + n : "") + (n === 1 ? " other" : " others")
    }

    ColumnLayout {
        id: cards
        objectName: "notificationCards"
        parent: notifications.parent
        visible: notifications.visible
        x: parent ? parent.width - width - 20 : 0
        y: 40
        z: 100
        spacing: 12

        Repeater {
            model: notifications.newParticipants
            delegate: HVDropdownBase {
                required property var modelData
                required property int index
                objectName: "notificationCard"
                visible: index < notifications.overflowIndex
                size: HVDropdownBase.Size.Medium
                theme: HVDropdownBase.Theme.Dark
                Layout.preferredWidth: 290
                verticalPadding: 9
                horizontalPadding: 11
                dropdownItem: WaitingParticipant {
                    participantData: modelData
                    handler: notifications
                }
            }
        }
        HVDropdownBase {
            objectName: "overflowCard"
            visible: notifications.newParticipants.length > notifications.overflowIndex
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Dark
            Layout.preferredWidth: 290
            verticalPadding: 9
            horizontalPadding: 11
            dropdownItem: WaitingParticipant {
                objectName: "overflowPerson"
                participantData: notifications.newParticipants.length > notifications.overflowIndex
                                 ? notifications.newParticipants[notifications.overflowIndex] : null
                handler: notifications
                isOverflowItem: true
                overflowText: notifications.overflowText(notifications.participantCount)
            }
        }
    }
}
