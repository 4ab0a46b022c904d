import QtQuick
import QtQuick.Layouts
import gui

// The host did not let the user in: the way back to the dashboard.
Rectangle {
    id: denied

    property var controller: null

    color: Colors.background_dark_100

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.minimumHeight: 5
            Layout.fillHeight: true
        }
        HVLabel {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "The host did not grant you access"
            color: Colors.text_1
            font: Fonts.display_regular_3
        }
        HVLabel {
            Layout.topMargin: 9
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "If you were invited to this room, please contact the person who invited you."
            color: Colors.text_6
            font: Fonts.heading_regular_5
        }
        HVActionButton {
            objectName: "backToDashboardButton"
            Layout.topMargin: 50
            Layout.alignment: Qt.AlignHCenter
            actionText: "BACK TO DASHBOARD"
            font: Fonts.small_medium
            onClicked: denied.controller.backToDashboard()
        }
        Item {
            Layout.minimumHeight: 5
            Layout.fillHeight: true
        }
    }
}
