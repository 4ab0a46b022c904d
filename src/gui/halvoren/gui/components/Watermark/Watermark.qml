import QtQuick
import QtQuick.Layouts
import gui

// The visible watermark: who is watching (name, e-mail or a guest's room name) and when, in large
// half-transparent letters over a content stream.
WatermarkController {
    id: controller
    objectName: "watermarkController"

    readonly property real fontPixelSize: Math.max(width / 32, 1)

    visible: isWatermarkActive

    component WatermarkText: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        font.family: Fonts.watermark_main.family
        color: "white"
        style: Text.Raised
        styleColor: "black"
        opacity: 0.5
    }

    Item {
        anchors.fill: parent

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.leftMargin: width / 10
            anchors.topMargin: height * 3 / 10
            spacing: 0

            WatermarkText {
                font.pixelSize: controller.fontPixelSize
                objectName: "displayNameText"
                text: controller.userDisplayName
                visible: text !== "" && text !== controller.userEmail
                wrapMode: Text.Wrap
            }
            WatermarkText {
                font.pixelSize: controller.fontPixelSize
                objectName: "emailText"
                text: controller.userEmail !== "" ? controller.userEmail : controller.roomName
                visible: text !== ""
                wrapMode: Text.Wrap
            }
            WatermarkText {
                font.pixelSize: controller.fontPixelSize
                objectName: "timestampText"
                text: controller.timestamp
                visible: text !== ""
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 1
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 1
            }
        }
    }
}
