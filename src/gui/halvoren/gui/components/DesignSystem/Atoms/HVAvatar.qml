import QtQuick
import gui

// A person's initials in a circle, with a badge while muted (wins) or the active speaker.
Rectangle {
    id: root

    enum AvatarType {
        Overflow,
        ListView
    }

    property int avatarType: HVAvatar.AvatarType.Overflow
    property string avatarText: "--"
    property bool isActiveSpeaker: false
    property bool isMuted: false
    readonly property bool overflowType: avatarType === HVAvatar.AvatarType.Overflow

    width: overflowType ? 75 : 28
    height: width
    color: Colors.background_dark_80
    radius: 45

    Text {
        objectName: "avatarText"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        text: root.avatarText
        textFormat: Text.PlainText
        font: root.overflowType ? Fonts.heading_regular_3 : Fonts.text_regular_2
        color: Colors.text_1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    StreamIcon {
        objectName: "avatarBadge"
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        // On the small list avatar the badge sits on the circle's edge, clear of the initials.
        anchors.rightMargin: root.overflowType ? -3 : -8
        anchors.bottomMargin: root.overflowType ? 0 : -6
        size: 15
        visible: root.isActiveSpeaker || root.isMuted
        padding: root.isMuted ? 2 : 3
        backgroundColor: root.isMuted ? Colors.system_warning_4 : Colors.background_light_100
        iconSource: root.isMuted ? IconSources.filled.microphone_crossed : IconSources.filled.active_speaker
    }
}
