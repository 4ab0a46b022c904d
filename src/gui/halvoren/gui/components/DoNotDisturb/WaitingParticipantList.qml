import QtQuick
import QtQuick.Layouts
import gui

// The waiting section of the participant panel: everybody waiting, with ADMIT ALL and DENY ALL for
// whoever may answer.
WaitingParticipantListController {
    id: list
    objectName: "waitingParticipantListController"
    visible: participantCount !== 0
    implicitHeight: column.implicitHeight

    property real rowWidth: width

    ColumnLayout {
        id: column
        width: list.width
        spacing: 20

        Repeater {
            model: list.waitingParticipants
            delegate: WaitingParticipant {
                required property var modelData
                participantData: modelData
                handler: list
                isNotification: false
                Layout.preferredWidth: list.rowWidth
            }
        }

        Row {
            objectName: "answerAllButtons"
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            HVBackgroundButton {
                objectName: "admitAllButton"
                theme: HVBackgroundButton.Theme.Light
                size: HVBackgroundButton.Size.Medium
                verticalPadding: 5
                horizontalPadding: 10
                buttonText: "ADMIT ALL"
                onClicked: list.admitAll()
            }
            HVBackgroundButton {
                objectName: "denyAllButton"
                theme: HVBackgroundButton.Theme.Dark
                size: HVBackgroundButton.Size.Medium
                verticalPadding: 5
                horizontalPadding: 10
                buttonText: "DENY ALL"
                onClicked: list.denyAll()
            }
        }
    }
}
