import QtQuick
import QtQuick.Layouts
import gui

// A small caption over a thin outlined box holding any content.
ColumnLayout {
    id: root

    property Component content: null
    property var title: ""

    Text {
        objectName: "caption"
        Layout.fillWidth: true
        text: root.title
        textFormat: Text.PlainText
        font: Fonts.overline_medium
        color: Colors.text_6
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        color: "transparent"
        border.color: Colors.background_light_20
        border.width: 1
        radius: 3

        Loader {
            objectName: "contentLoader"
            anchors.fill: parent
            anchors.leftMargin: 9
            anchors.rightMargin: 9
            asynchronous: false
            sourceComponent: root.content
        }
    }
}
