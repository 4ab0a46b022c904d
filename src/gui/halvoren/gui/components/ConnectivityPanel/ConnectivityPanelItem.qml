import QtQuick
import QtQuick.Layouts
import gui

// A title over its value.
ColumnLayout {
    property string title
    property string value

    spacing: 6

    Text {
        text: parent.title
        textFormat: Text.PlainText
        font: Fonts.text_medium_3
        color: Colors.text_8
    }
    Text {
        text: parent.value
        textFormat: Text.PlainText
        font: Fonts.text_medium_2
        color: Colors.text_1
    }
}
