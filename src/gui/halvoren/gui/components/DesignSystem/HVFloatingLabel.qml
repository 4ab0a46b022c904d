import QtQuick
import QtQuick.Layouts
import gui

// A one-line field whose label rests on the empty line and floats above it with focus or text.
Rectangle {
    id: root

    property alias text: input.text
    property string placehoder: ""
    property string textInputObjectName: ""
    property int maximumLength: 80
    property var echoMode: TextInput.Normal
    property var inputMethodHints: Qt.ImhNone
    property Component accessoryView: null

    signal accepted()

    // Focus given to the field goes on to its input while the field is shown; Tab reaches it too, for
    // keyboards without a pointer.
    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (activeFocus && visible)
            input.forceActiveFocus()
    }

    border.color: Colors.background_light_10
    border.width: 1
    color: Colors.background_light_20
    radius: 1
    height: inputArea.height * 2
    implicitHeight: inputArea.height * 2

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        width: root.width
        spacing: 0

        // Label and input line share the cell's top-left corner. The cell has no height of its own and
        // is centred, so its corner is the field's middle: the line fills the lower half, and the label
        // floated above it stays inside the field's upper half.
        Item {
            id: cell
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter

            Text {
                id: floatingLabel
                objectName: "floatingLabel"
                text: root.placehoder
                textFormat: Text.PlainText
                font: Fonts.heading_regular_7
                color: Colors.text_6

                states: [
                    State {
                        name: "default"
                        when: input.text === "" && !input.activeFocus
                        PropertyChanges { target: floatingLabel; y: 0 }
                    },
                    State {
                        name: "focused"
                        when: input.text !== "" || input.activeFocus
                        PropertyChanges { target: floatingLabel; y: -floatingLabel.font.pixelSize - 4 }
                    }
                ]
                transitions: Transition {
                    NumberAnimation { property: "y"; duration: 200; easing.type: Easing.Linear }
                }
            }

            Flickable {
                id: inputArea
                objectName: "inputLine"
                width: row.width - 24
                height: input.font.pixelSize + 10
                clip: true
                contentWidth: input.contentWidth
                interactive: false

                TextInput {
                    id: input
                    objectName: root.textInputObjectName
                    width: inputArea.width - accessory.width
                    font: Fonts.heading_regular_7
                    color: Colors.text_1
                    cursorVisible: activeFocus
                    echoMode: root.echoMode
                    inputMethodHints: root.inputMethodHints
                    maximumLength: root.maximumLength
                    enabled: root.enabled
                    onAccepted: {
                        root.accepted()
                        focus = false
                    }
                }
            }
        }

        Loader {
            id: accessory
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.accessoryView
        }
    }
}
