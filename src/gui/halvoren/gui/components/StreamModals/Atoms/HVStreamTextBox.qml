import QtQuick
import gui

// A read-only titled value in the frame of the other settings atoms.
Rectangle {
    id: streamTextBox

    property string titleText: ""
    property string valueText: ""

    implicitWidth: 180
    implicitHeight: 48
    color: "transparent"
    border.width: 1
    border.color: Colors.background_light_20
    radius: 3

    Column {
        anchors.fill: parent
        anchors.topMargin: 4
        Text {
            objectName: "streamTextBoxTitle"
            x: 18
            width: parent.width - 36
            horizontalAlignment: Text.AlignLeft
            text: streamTextBox.titleText
            font: Fonts.heading_regular_7
            color: Colors.text_6
        }
        Text {
            objectName: "streamTextBoxValue"
            x: 18
            width: Math.min(parent.width - 36, streamTextBox.implicitWidth - 36)
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            text: streamTextBox.valueText
            font: Fonts.heading_regular_7
            color: Colors.text_1
        }
    }
}
