import QtQuick
import gui

// The anchor: the same texts in a plain list view where the chat panel's message area stands, shown
// from the newest whenever the list is replaced.
Rectangle {
    id: root
    color: "black"
    property var texts: []

    onTextsChanged: Qt.callLater(list.positionViewAtEnd)

    ListView {
        id: list
        objectName: "plainList"
        x: root.width - 15 - 365 + 9
        y: 70 + 6 + 34
        width: 365 - 18
        height: root.height - y - 90 - 9 - 60
        clip: true
        interactive: false
        spacing: 5
        model: root.texts
        delegate: Text {
            required property string modelData
            width: ListView.view.width
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Colors.text_9
            font: Fonts.text_regular_2
        }
    }
}
