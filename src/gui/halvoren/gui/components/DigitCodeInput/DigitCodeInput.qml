import QtQuick
import QtQuick.Layouts
import gui

// A row of digit boxes; the next digit goes into the box with the white frame.
DigitCodeInputController {
    id: root
    focus: false
    height: 64
    implicitWidth: boxes.implicitWidth
    implicitHeight: 64

    onVisibleChanged: if (visible) forceActiveFocus()

    RowLayout {
        id: boxes
        spacing: 8

        Repeater {
            model: root.codeLength

            Rectangle {
                required property int index
                Layout.preferredWidth: 40
                Layout.preferredHeight: 60
                radius: 8
                border.width: 1
                border.color: index === root.code.length && root.focus ? Colors.text_1 : Colors.text_6
                color: Colors.background_light_20

                Text {
                    anchors.centerIn: parent
                    font.pixelSize: 24
                    color: Colors.text_1
                    textFormat: Text.PlainText
                    text: index < root.code.length ? root.code.charAt(index) : ""
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: true
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.forceActiveFocus()
    }
}
