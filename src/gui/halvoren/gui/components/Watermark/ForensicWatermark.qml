import QtQuick
import gui

// The room's forensic watermark stretched over the video, or, when it cannot be had, a black panel
// in place of the picture.
ForensicWatermarkController {
    id: root
    objectName: "forensicWatermarkController"

    visible: isWatermarkActive

    Image {
        objectName: "forensicWatermarkImage"
        anchors.fill: parent
        fillMode: Image.Stretch
        antialiasing: true
        source: root.watermarkData
    }

    Rectangle {
        objectName: "forensicWatermarkFailure"
        anchors.fill: parent
        color: "black"
        clip: true
        visible: root.isWatermarkFailed

        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 8

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Sorry, we're having security issues with loading your stream.")
                font: Fonts.text_regular_2
                color: Colors.text_1
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Please")
                    font: Fonts.overline_medium
                    color: Colors.text_8
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr(" contact Halvoren Support ")
                    font: Fonts.overline_medium
                    color: Colors.text_1

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Qt.openUrlExternally("https://support.halvoren.example/requests/new")
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("for more information.")
                    font: Fonts.overline_medium
                    color: Colors.text_8
                }
            }
        }
    }
}
