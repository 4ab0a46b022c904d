import QtQuick
import QtQuick.Layouts
import gui

// The header row of the thumbnails: how many take part. The rest of the row is the card's drag handle.
RowLayout {
    id: actions
    objectName: "thumbnailsPanelActions"

    property int participantCount: 0

    anchors.top: parent.top
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.leftMargin: 9
    anchors.rightMargin: 9
    height: 36
    spacing: 0

    HVChip {
        objectName: "participantChip"
        chipType: HVChip.ChipType.PanelInfo
        chipText: String(actions.participantCount)
        // Clicks go through to the drag handle beneath.
        hoverEnabled: false
        enabled: false
    }

    Item {
        Layout.fillWidth: true
    }
}
