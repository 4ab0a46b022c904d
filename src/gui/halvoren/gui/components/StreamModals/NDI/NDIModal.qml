import QtQuick
import gui

// "Stream NDI": a network source's settings beside the live preview of that source.
NDIModalController {
    id: ndiModalController
    objectName: "ndiModalController"

    function open() {
        baseStreamModal.open()
    }

    Component.onDestruction: baseStreamModal.close()

    StreamModal {
        id: baseStreamModal
        objectName: "ndiStreamModal"
        title: "Stream NDI"
        modalContainer: ndiModalController.parent
        controller: ndiModalController
        modalBody: NDIModalContent {
            implicitWidth: 786
            implicitHeight: 600
            controller: ndiModalController
        }
    }
}
