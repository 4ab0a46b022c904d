import QtQuick
import QtQuick.Layouts
import gui

// The modal that publishes a media file or a URL: the form beside the detected source.
FileStreamModalController {
    id: fileModalController
    objectName: "fileModalController"

    function open() {
        baseStreamModal.open()
    }

    Component.onDestruction: baseStreamModal.close()

    StreamModal {
        id: baseStreamModal
        objectName: "fileStreamModal"
        title: fileModalController.isURL ? "Stream URL" : "Stream File"
        modalContainer: fileModalController.parent
        controller: fileModalController
        modalBody: Item {
            implicitWidth: 860
            implicitHeight: fileModalController.isURL ? 450 : 550
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 16
                FileStreamModalContent {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.alignment: Qt.AlignLeft
                    controller: fileModalController
                }
                SourcePreview {
                    objectName: "sourcePreview"
                    isFile: true
                    Layout.preferredWidth: 280
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }
}
