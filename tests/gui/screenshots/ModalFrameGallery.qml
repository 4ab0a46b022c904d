import QtQuick
import gui

// The modal window frame with and without its title bar and borders, each around a plain content.
Rectangle {
    width: 1280
    height: 900
    color: Colors.background_dark_60

    property var colourNames: []
    property var fontNames: []

    Repeater {
        model: [
            { title: false, borders: false },
            { title: false, borders: true },
            { title: true, borders: false },
            { title: true, borders: true },
        ]

        Item {
            required property var modelData
            required property int index
            x: 40 + (index % 2) * 620
            y: 40 + Math.floor(index / 2) * 430
            width: 320 + (modelData.borders ? 18 : 0)
            height: 320 + (modelData.title ? 36 : 0) + (modelData.borders ? 18 : 0)

            ModalWindow {
                titleBarEnabled: modelData.title
                addBorders: modelData.borders
                modalName: "Frame " + (modelData.title ? "with title" : "without title") + (modelData.borders ? ", borders" : "")

                Component.onCompleted: content.parent = children[0].children[2]
                TestView { id: content; anchors.fill: parent }
            }
        }
    }
}
