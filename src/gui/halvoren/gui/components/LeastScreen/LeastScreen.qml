import QtQuick
import gui

// The stand-in of a screen whose own design comes later: it fills its parent and shows the screen's
// name, so a person and a screenshot see where the flow is.
Rectangle {
    id: root
    property string name
    property string detail
    anchors.fill: parent
    color: Colors.background_dark_100

    Column {
        anchors.centerIn: parent
        spacing: 12
        Text {
            objectName: "screenName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.name
            font: Fonts.heading_regular_1
            color: Colors.text_1
        }
        Text {
            objectName: "screenDetail"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            text: root.detail
            textFormat: Text.PlainText
            font: Fonts.text_medium_2
            color: Colors.text_6
        }
    }
}
