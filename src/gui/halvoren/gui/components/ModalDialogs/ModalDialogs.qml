import QtQuick
import gui

// The main window's global dialogs: a message over every screen (screens are made after this item,
// hence the z) until it is closed.
ModalDialogController {
    id: controller
    objectName: "modalDialogs"
    anchors.fill: parent
    z: 100
    visible: controller.message.length > 0

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
        // The screen below takes no clicks while a dialog is open.
        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        objectName: "dialogPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        height: content.implicitHeight + 48
        radius: 8
        color: Colors.background_dark_100
        border.color: Colors.background_light_10

        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16
            Text {
                width: parent.width
                text: controller.heading
                textFormat: Text.PlainText
                font: Fonts.heading_regular_1
                color: Colors.text_1
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "dialogMessage"
                width: parent.width
                text: controller.message
                textFormat: Text.PlainText
                font: Fonts.text_medium_2
                color: Colors.text_6
                wrapMode: Text.Wrap
            }
            HVButtons.TextButton {
                anchors.right: parent.right
                buttonText: "OK"
                verticalPadding: 5
                horizontalPadding: 16
                background: Rectangle {
                    color: Colors.background_light_100
                    radius: 4
                }
                onClicked: controller.close()
            }
        }
    }
}
