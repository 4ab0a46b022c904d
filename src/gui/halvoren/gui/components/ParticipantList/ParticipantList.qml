import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The participant panel at the right edge of the live room: who is waiting, who publishes, what is
// shared and who watches, each section with its count. Opening it marks every waiting person as seen.
ParticipantListController {
    id: controller
    objectName: "participantListController"
    width: 365
    // Closed it waits just outside the right edge; the frame's states move it from then on.
    x: parent ? parent.width : 0

    property bool opened: false
    readonly property int waitingCount: waitingList.participantCount

    onOpenedChanged: {
        if (opened)
            waitingList.hideNotifications()
    }
    onWaitingCountChanged: {
        if (waitingCount !== 0 && opened)
            waitingList.hideNotifications()
    }

    component SectionHeader: Text {
        font: Fonts.text_semibold_3
        color: Colors.text_6
        textFormat: Text.PlainText
    }

    HVSidePanel {
        id: sidePanel
        objectName: "participantListFrame"
        way: HVSidePanel.Way.FromLeft
        clip: true

        RowLayout {
            id: topBar
            height: 36
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 9
            anchors.rightMargin: 9

            HVChip {
                objectName: "participantsChip"
                chipType: HVChip.ChipType.PanelInfo
                chipText: controller.participantCount
                chipHoverBackgroundColor: chipBackgroundColor
            }
            Item { Layout.fillWidth: true }
            HVButtons.IconButton {
                objectName: "participantListCloseButton"
                iconSource: IconSources.filled.close_window
                iconSize: 16
                onClicked: controller.opened = false
            }
        }

        Flickable {
            id: flickable
            objectName: "participantListArea"
            anchors.top: topBar.bottom
            anchors.topMargin: 25
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 9
            anchors.rightMargin: 9
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: false

            ScrollBar.vertical: HVScrollBar {
                id: scrollBar
                frame: flickable
                isScrollBarNeeded: flickable.height < flickable.contentHeight
            }

            ColumnLayout {
                id: content
                width: flickable.width
                spacing: 10

                ColumnLayout {
                    objectName: "waitingSection"
                    spacing: 20
                    visible: controller.waitingCount !== 0
                    Layout.preferredWidth: flickable.width
                    SectionHeader { text: "WAITING (" + controller.waitingCount + ")" }
                    WaitingParticipantList {
                        id: waitingList
                        rowWidth: flickable.width
                        Layout.preferredWidth: flickable.width
                    }
                }
                HVDropdownItem {
                    objectName: "waitingDivider"
                    type: HVDropdownItem.Type.Divider
                    visible: controller.waitingCount !== 0
                    Layout.fillWidth: true
                }
                ColumnLayout {
                    objectName: "activeSection"
                    spacing: 20
                    visible: controller.activeParticipantCount !== 0
                    Layout.preferredWidth: flickable.width
                    SectionHeader { text: "ACTIVE (" + controller.activeParticipantCount + ")" }
                    ColumnLayout {
                        objectName: "publishersColumn"
                        spacing: 15
                        Layout.preferredWidth: flickable.width
                    }
                }
                HVDropdownItem {
                    objectName: "activeDivider"
                    type: HVDropdownItem.Type.Divider
                    visible: (controller.viewerCount !== 0 || controller.contentStreamCount !== 0)
                             && controller.activeParticipantCount !== 0
                    Layout.fillWidth: true
                }
                ColumnLayout {
                    objectName: "streamsSection"
                    spacing: 20
                    visible: controller.contentStreamCount !== 0
                    Layout.preferredWidth: flickable.width
                    SectionHeader { text: "STREAMS (" + controller.contentStreamCount + ")" }
                    ColumnLayout {
                        objectName: "contentStreamsColumn"
                        spacing: 15
                        Layout.preferredWidth: flickable.width
                    }
                }
                HVDropdownItem {
                    objectName: "streamsDivider"
                    type: HVDropdownItem.Type.Divider
                    visible: controller.viewerCount !== 0 && controller.contentStreamCount !== 0
                    Layout.fillWidth: true
                }
                ColumnLayout {
                    objectName: "viewersSection"
                    spacing: 20
                    visible: controller.viewerCount !== 0
                    Layout.preferredWidth: flickable.width
                    SectionHeader { text: "VIEWERS (" + controller.viewerCount + ")" }
                    ColumnLayout {
                        objectName: "viewersColumn"
                        spacing: 15
                        Layout.preferredWidth: flickable.width
                    }
                }
            }
        }

        Item {
            anchors.fill: flickable
            WheelHandler {
                onWheel: function(event) { scrollBar.scrollElements(event) }
            }
        }
    }
}
