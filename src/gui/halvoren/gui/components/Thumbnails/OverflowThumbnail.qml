import QtQuick
import gui

// The stage grid's last cell when not every tile has one: the initials of the first ones left out and
// how many there are. A click opens the participant list.
Item {
    id: overflow

    property string firstIntials: ""
    property string secondInitials: ""
    property string thirdInitials: ""
    property int participants: 2
    property alias eventHandler: mouseArea

    width: 317
    height: 238

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: Colors.background_light_20
    }

    Row {
        anchors.centerIn: parent
        spacing: 9

        HVAvatar {
            objectName: "firstAvatar"
            avatarText: overflow.firstIntials
        }
        HVAvatar {
            objectName: "secondAvatar"
            avatarText: overflow.secondInitials
        }
        HVAvatar {
            objectName: "thirdAvatar"
            avatarText: overflow.thirdInitials
            visible: overflow.thirdInitials !== ""
        }
    }

    HVChip {
        objectName: "overflowCount"
        chipType: HVChip.ChipType.SmallName
        chipText: "+" + overflow.participants
        height: 24
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.bottomMargin: 12
        anchors.rightMargin: 13
        hoverEnabled: false
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: mouseArea.containsMouse ? Colors.background_dark_60 : "transparent"
    }

    MouseArea {
        id: mouseArea
        objectName: "overflowMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
    }
}
