import QtQuick
import gui

// A source modal whose screen comes later: it names the source and closes on OK.
LeastSourceModal {
    id: controller
    objectName: "leastSourceModal"
    anchors.fill: parent

    function open() { modal.open() }

    HVModal {
        id: modal
        objectName: "leastSourceModalDialog"
        modalContainer: controller
        modalSize: HVModal.ModalSize.Small
        title: controller.sourceName
        description: "This source is not available in this version yet."
        confirmButtonText: "OK"
        showCancelButton: false
        onConfirm: controller.closeModal()
        onCancel: controller.closeModal()
    }
}
