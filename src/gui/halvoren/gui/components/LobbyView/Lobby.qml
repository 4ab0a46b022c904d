import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui
import "../LiveRoom"

// The lobby screen: the room's name and head count, the device choice with the camera preview, and the
// way in. It fades in from black once the room is ready.
Rectangle {
    id: lobby

    property var controller: null
    readonly property bool isViewOnlyMode: controller !== null && controller.roomMode === Types.RoomMode.ViewOnly

    color: Colors.background_dark_100
    // Return enters, as the enter button does; the lobby takes the keys its controls leave.
    focus: true
    Keys.onReturnPressed: enterButton.enter()
    Keys.onEnterPressed: enterButton.enter()
    Component.onCompleted: if (visible) forceActiveFocus()
    onVisibleChanged: if (visible) forceActiveFocus()

    // The count's text: "1 participant in the room", else "<n> participants in the room".
    function participantsText(count) {
        return count + " participant" + (count === 1 ? "" : "s") + " in the room"
    }
    // What the enter button says before and after it is pressed.
    function enterTexts(roomLocked, access, waiting, viewOnly) {
        const enterRoomText = viewOnly ? "Enter room as a viewer" : "Enter room"
        const mayJoin = access !== null && access !== undefined && access.userCanJoinRoom
        return {
            "actionText": roomLocked && !mayJoin ? "Request to enter room" : enterRoomText,
            "actionTextClicked": roomLocked && waiting ? "Waiting for the host to respond" : enterRoomText
        }
    }

    ColumnLayout {
        objectName: "lobbyContent"
        anchors.fill: parent
        spacing: 0
        visible: lobby.controller !== null && lobby.controller.initialized

        Item {
            Layout.minimumHeight: 5
            Layout.maximumHeight: lobby.isViewOnlyMode ? Number.POSITIVE_INFINITY : 30
            Layout.fillHeight: true
        }
        HVLabelPill {
            objectName: "theaterModePill"
            visible: lobby.isViewOnlyMode
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 20
            height: 20
            title: "THEATER MODE"
            textFont: Fonts.small_semibold
            color: Colors.transparent
            borderEnabled: true
            mainColor: Colors.text_6
            textPadding: 15
        }
        Item {
            Layout.minimumHeight: 0
            Layout.maximumHeight: 10
            Layout.fillHeight: true
        }
        HVLabel {
            id: roomNameLabel
            objectName: "lobbyRoomName"

            property int margin: 80
            property int maxWidth: lobby.width - 2 * margin

            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: margin
            Layout.rightMargin: margin
            Layout.maximumWidth: maxWidth
            elide: Text.ElideRight
            text: lobby.controller ? lobby.controller.roomName : ""
            color: Colors.text_1
            font: Fonts.display_regular_3

            HoverHandler {
                id: roomNameHover
            }
            ToolTip {
                visible: roomNameHover.hovered && roomNameLabel.width >= roomNameLabel.maxWidth
                delay: 500
                contentItem: Text {
                    text: lobby.controller ? lobby.controller.roomName : ""
                    textFormat: Text.PlainText
                    font: Fonts.heading_medium_3
                    color: Colors.text_1
                }
                background: Rectangle {
                    color: Colors.background_theme_light
                    radius: 3
                }
            }
        }
        Item {
            Layout.minimumHeight: 0
            Layout.maximumHeight: 3
            Layout.fillHeight: true
        }
        HVLabel {
            objectName: "lobbyParticipants"

            property int participants: lobby.controller ? lobby.controller.participantsNumber : 0

            Layout.alignment: Qt.AlignHCenter
            text: lobby.participantsText(participants)
            color: Colors.text_6
            font: Fonts.heading_regular_6
        }
        HVLabel {
            objectName: "lobbyStartError"
            visible: text.length > 0
            Layout.alignment: Qt.AlignHCenter
            text: lobby.controller ? lobby.controller.startError : ""
            color: Colors.system_warning_4
            font: Fonts.text_medium_2
        }
        Item {
            Layout.minimumHeight: lobby.isViewOnlyMode ? 40 : 5
            Layout.maximumHeight: 40
            Layout.fillHeight: true
        }
        MainDeviceSettings {
            objectName: "lobbyDeviceSettings"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumHeight: lobby.isViewOnlyMode ? 50 : 280
            Layout.fillHeight: true
            handler: lobby.controller ? lobby.controller.deviceSettings : null
            controller: lobby.controller
        }
        Item {
            Layout.minimumHeight: lobby.isViewOnlyMode ? 50 : 5
            Layout.maximumHeight: lobby.isViewOnlyMode ? 50 : 100
            Layout.fillHeight: true
        }
        HVActionButton {
            id: enterButton
            objectName: "enterRoomButton"

            readonly property var texts: lobby.enterTexts(lobby.controller ? lobby.controller.roomLocked : true,
                                                          lobby.controller ? lobby.controller.roomAccess : null,
                                                          lobby.controller ? lobby.controller.waitingForAccess : false,
                                                          lobby.isViewOnlyMode)

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 372
            Layout.preferredHeight: 70
            font: Fonts.heading_medium_5
            actionText: texts.actionText
            actionTextClicked: texts.actionTextClicked
            enabled: lobby.controller !== null && lobby.controller.startError.length === 0
            onClicked: enter()
            // Asked at most once per lobby.
            function enter() {
                if (enterButton.clicked || !enterButton.enabled || !lobby.controller)
                    return
                enterButton.clicked = true
                lobby.controller.requestEnterRoom()
            }
        }
        Item {
            Layout.minimumHeight: 5
            Layout.fillHeight: true
        }
    }

    Rectangle {
        objectName: "lobbyFadeIn"
        anchors.fill: parent
        color: Colors.lobby_fade_in
        opacity: lobby.controller !== null && lobby.controller.initialized ? 0.0 : 1.0
        Behavior on opacity {
            NumberAnimation { duration: 150 }
        }
    }
}
