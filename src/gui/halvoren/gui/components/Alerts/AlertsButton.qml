import QtQuick
import gui

// The alerts button: the alert icon with a count badge while alerts are active. Its list lives in the
// main window's alerts dialog.
Item {
    id: alertsButton

    property int activeAlertCount: 0

    signal showAlerts()

    implicitWidth: 33
    implicitHeight: 33

    HVIcon {
        anchors.centerIn: parent
        size: 26
        source: IconSources.outline.alert
        colorize: true
        color: area.containsMouse ? Colors.text_9 : Colors.text_6
    }
    Rectangle {
        objectName: "alertsBadge"
        visible: alertsButton.activeAlertCount > 0
        anchors.top: parent.top
        anchors.right: parent.right
        width: Math.max(14, badgeText.implicitWidth + 6)
        height: 14
        radius: 7
        color: Colors.system_warning_4
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: alertsButton.activeAlertCount
            textFormat: Text.PlainText
            color: Colors.text_1
            font.pixelSize: 9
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
