import QtQuick
import gui

// The alerts button: the alert icon with a red count of the alerts not yet dismissed. Its host opens the
// list (the main window's alerts dialog) on showAlerts.
AlertsButtonController {
    id: alertsButton

    signal showAlerts()

    implicitWidth: 33
    implicitHeight: 33

    Rectangle {
        anchors.fill: parent
        color: Colors.transparent

        HVIcon {
            anchors.centerIn: parent
            size: 26
            source: IconSources.outline.alert
        }
    }
    Rectangle {
        objectName: "alertsBadge"
        visible: alertsButton.activeAlertCount > 0
        anchors.top: parent.top
        anchors.right: parent.right
        width: badgeText.implicitWidth + 8
        height: 14
        radius: height / 2
        color: "red"
        Text {
            id: badgeText
            objectName: "alertsCount"
            anchors.centerIn: parent
            text: alertsButton.activeAlertCount
            textFormat: Text.PlainText
            color: Colors.text_1
            font: Fonts.text_medium_2
        }
    }
    MouseArea {
        id: area
        objectName: "alertsArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: alertsButton.showAlerts()
    }
}
