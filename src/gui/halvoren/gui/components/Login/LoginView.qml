import QtQuick
import gui

// The sign-in screen.
LoginViewController {
    id: controller
    objectName: "loginView"
    anchors.fill: parent

    LeastScreen {
        name: "Sign in"
        detail: "Halvoren Studio"
    }
    Rectangle {
        objectName: "signInButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.verticalCenter
        anchors.topMargin: 64
        width: 240
        height: 36
        radius: 4
        color: area.containsMouse ? Colors.background_light_80 : Colors.background_light_100
        Text {
            anchors.centerIn: parent
            text: "Sign in with your browser"
            font: Fonts.text_medium_2
            color: Colors.background_dark_100
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: controller.signIn()
        }
    }
}
