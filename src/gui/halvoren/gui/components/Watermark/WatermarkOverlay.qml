import QtQuick
import gui

// Both watermarks of one stream view, sized to the part of the view the video covers.
WatermarkOverlayController {
    id: controller
    objectName: "watermarkOverlayController"

    visible: isWatermarkActive

    Item {
        objectName: "watermarkBox"
        anchors.centerIn: parent
        width: Math.min(controller.width, controller.videoSize.width)
        height: Math.min(controller.height, controller.videoSize.height)

        Watermark {
            anchors.fill: parent
        }
        ForensicWatermark {
            anchors.fill: parent
        }
    }
}
