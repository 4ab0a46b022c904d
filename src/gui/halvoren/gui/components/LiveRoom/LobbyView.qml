import QtQuick
import gui

// The lobby screen: the room's name, whether it is ready, the camera and microphone to enter with, and
// the ways in and back. The way in sits in the middle of the screen.
LobbyViewController {
    id: controller
    objectName: "lobbyView"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Colors.background_dark_100
    }

    Column {
        anchors.bottom: deviceSettings.top
        anchors.bottomMargin: 32
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        Text {
            objectName: "screenName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Lobby"
            font: Fonts.heading_regular_1
            color: Colors.text_1
        }
        Text {
            objectName: "roomName"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            text: controller.roomName
            textFormat: Text.PlainText
            font: Fonts.text_medium_2
            color: Colors.text_6
        }
        Text {
            objectName: "lobbyStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            text: controller.errorText.length > 0 ? controller.errorText
                : controller.entering ? "Joining\u2026"
                : controller.ready ? "The room is ready" : "Getting the room ready\u2026"
            textFormat: Text.PlainText
            font: Fonts.text_medium_2
            color: controller.errorText.length > 0 ? Colors.toast_error : Colors.text_6
        }
    }

    MainDeviceSettings {
        id: deviceSettings
        objectName: "deviceSettings"
        anchors.bottom: joinButton.top
        anchors.bottomMargin: 32
        anchors.horizontalCenter: parent.horizontalCenter
        visible: controller.deviceSettings !== null
        handler: controller.deviceSettings
        enabled: !controller.entering
    }

    // A filled button keeps its dark label on the light fill while the pointer is over it.
    HVBackgroundButton {
        id: joinButton
        objectName: "joinButton"
        anchors.centerIn: parent
        theme: HVBackgroundButton.Theme.Light
        size: HVBackgroundButton.Size.Large
        buttonText: "JOIN"
        horizontalPadding: 24
        enabled: controller.ready && !controller.entering
        onClicked: controller.enterRoom()
    }

    HVButtons.TextButton {
        objectName: "backButton"
        anchors.top: joinButton.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        buttonText: "BACK TO DASHBOARD"
        verticalPadding: 5
        horizontalPadding: 10
        textColor: Colors.text_1
        background: Rectangle {
            color: Colors.background_light_10
            radius: 4
        }
        onClicked: controller.leave()
    }
}
