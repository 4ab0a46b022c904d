import QtQuick
import QtQuick.Layouts
import gui

// Measured rates of one stream view, shown only in debug mode.
StreamDebugOverlayController {
    id: controller
    objectName: "streamDebugOverlayController"

    readonly property real fontPixelSize: Math.max(width / 50, 10)

    component RateText: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        font.family: Fonts.watermark_main.family
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 1
        color: "white"
        style: Text.Raised
        styleColor: "black"
        opacity: 0.75
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: width / 100
        anchors.topMargin: height / 100
        spacing: 0

        Item { Layout.fillHeight: true }
        RateText {
            font.pixelSize: controller.fontPixelSize
            objectName: "videoFrameRateText"
            text: "Video frame rate: " + controller.videoFrameRate
        }
        RateText {
            font.pixelSize: controller.fontPixelSize
            objectName: "renderPassRateText"
            text: "Render pass rate: " + controller.renderPassRate
        }
        RateText {
            font.pixelSize: controller.fontPixelSize
            objectName: "displayFrameRateText"
            text: "Display frame rate: " + controller.displayFrameRate
        }
        Item { Layout.fillHeight: true }
    }
}
