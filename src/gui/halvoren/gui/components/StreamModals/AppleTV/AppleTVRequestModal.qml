import QtQuick
import gui

// A set-top device asks to join: ACCEPT or DENY. While the decision travels nothing else can be
// decided, the title bar's close included (it denies).
AppleTVRequestModalController {
    id: modalController
    objectName: "appleTvRequestModalController"
    anchors.fill: parent

    function open() { baseStreamModal.open() }

    HVModal {
        id: baseStreamModal
        // The frame is the body and its margins: no popup padding around it.
        padding: 0
        objectName: "appleTvRequestModal"
        title: "Apple TV is requesting access"
        titleIconPath: IconSources.filled.apple
        modalSize: HVModal.ModalSize.Small
        modalContainer: modalController.parent
        description: "Do you want to allow " + modalController.deviceName + " to join and view any stream in the room?"
        showCancelButton: true
        cancelButtonText: "DENY"
        confirmButtonText: "ACCEPT"
        confirmEnabled: !modalController.approveState.isLoading
        cancelEnabled: !modalController.approveState.isLoading
        closeEnabled: !modalController.approveState.isLoading
        onCancel: modalController.approveRequest(false)
        onConfirm: modalController.approveRequest(true)
    }
    Component.onDestruction: baseStreamModal.close()
}
